// The entry detail overlay of each type of entry over the search panel, in every theme: opened
// from a typed query, so the matches are marked, on a small library written for these pages.

#include "GalleryModel.h"

#include "ui/detail/DetailOverlay.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/detail/NoteRendering.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tavrine::gallery {
namespace {

// Entries that show every part of the overlay: long lines, many variants, Markdown with a table, a
// link, an image and raw HTML.
const std::vector<std::pair<const char*, const char*>> detailLibrary = {
    {"Commands/Networking/DNS/flush-dns.md", R"(---
schema: tavrine/v1
type: command
name: Flush the DNS cache and show its statistics
description: Clears systemd-resolved's cache, then prints the cache counters to confirm it is empty.
command: sudo resolvectl flush-caches && resolvectl statistics | grep -i "cache" > /tmp/dns-cache.txt
expected_output: |
  Current Cache Size: 0
  Cache Hits: 1742
  Cache Misses: 311
tags:
  - dns
  - networking
---
Run it after changing /etc/hosts or a VPN's resolver; browsers keep a cache of their own.
)"},
    {"Commands/Kubernetes/Production Clusters/Incident Response/restart-every-deployment.md", R"(---
schema: tavrine/v1
type: command
name: Restart every deployment of a namespace after its config maps or secrets changed, one at a time, waiting for each rollout to finish before the next
description: Rolls each deployment in turn, so the namespace never loses more than one deployment's pods at once.
command: kubectl get deployments --namespace "$NAMESPACE" --output name | xargs --max-args 1 --no-run-if-empty kubectl rollout restart --namespace "$NAMESPACE" && kubectl rollout status --namespace "$NAMESPACE" --timeout 10m
tags:
  - kubernetes
  - production
  - incident-response
  - rollouts
  - config-maps
---
)"},
    {"Groups/Docker/cleanup.md", R"(---
schema: tavrine/v1
type: command-group
name: Docker cleanup, step by step
description: Reclaims disk space from Docker, least destructive first.
commands:
  - name: Stopped containers
    command: docker container prune --force
  - name: Dangling images
    command: docker image prune --force
    expected_output: 'Total reclaimed space: 0B'
  - name: Unused images, not only dangling ones
    command: docker image prune --all --force --filter "until=168h"
  - name: Unused volumes
    command: docker volume prune --force
  - name: Unused networks
    command: docker network prune --force
  - name: Build cache
    command: docker builder prune --all --force
    expected_output: 'Total reclaimed space: 1.2GB'
tags:
  - docker
  - cleanup
  - disk
---
Check `docker system df` before and after.
)"},
    {"Bugs/Docker/no-space-left.md", R"(---
schema: tavrine/v1
type: bug
name: Docker build fails with no space left on device
bug_id: INFRA-311
description: Builds on the CI runners stop at a COPY step with "no space left on device" although df shows free space.
workaround: docker builder prune --all --force, then restart the build.
resolution: The CI runners prune the build cache every night since release 24.3.
tags:
  - docker
  - disk
  - ci
---
The build cache lives on the runner's root volume, which is only 40 GB.
)"},
    // A bug ID of 260 characters without a space, as a registry error prints it.
    {"Bugs/Docker/registry-push-digest.md", R"(---
schema: tavrine/v1
type: bug
name: Registry push fails with a digest mismatch
bug_id: ARTIFACT-REGISTRY-PUSH-MANIFEST-DIGEST-MISMATCH-sha256:2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881-a1fce4363854ff888cff4b8e7875d600c2682390412a8cf79b37d0b11148b0fa-594e519ae499312b29433b7dd8a97ff068defcba9755b6d5d00e84c524d67b06-re-uploads
description: The registry rejects a pushed image whose manifest it rewrote on the way.
workaround: Push again with --disable-content-trust, then pull by tag.
tags:
  - docker
  - registry
---
)"},
    {"Scripts/Networking/wait-for-port.md", R"(---
schema: tavrine/v1
type: script
name: Wait until a TCP port accepts connections
description: Polls a host and port once a second until a connection succeeds or the time is up.
language: bash
script: |
  #!/usr/bin/env bash
  # usage: wait-for-port HOST PORT [SECONDS]
  host=$1 port=$2 limit=${3:-30}
  for ((i = 0; i < limit; i++)); do
    if (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; then exit 0; fi
    sleep 1
  done
  echo "$host:$port did not open within $limit s" >&2
  exit 1
tags:
  - networking
  - ci
---
)"},
    {"Notes/Postgres/vacuum.md", R"(---
schema: tavrine/v1
type: note
name: 'Postgres: when autovacuum falls behind'
description: Signs that autovacuum cannot keep up, and what to change.
tags:
  - postgres
  - performance
---
## Signs

- `n_dead_tup` keeps growing in `pg_stat_user_tables`
- queries slow down after **bulk updates**

| setting | default | try |
|---|---|---|
| autovacuum_vacuum_scale_factor | 0.2 | 0.05 |
| autovacuum_max_workers | 3 | 6 |

```sql
SELECT relname, n_dead_tup FROM pg_stat_user_tables ORDER BY 2 DESC LIMIT 5;
```

See the [manual](https://www.postgresql.org/docs/current/routine-vacuuming.html).
![graph of dead tuples](dead-tuples.png) <b>raw HTML stays text</b>
)"},
};

// A runbook long enough to be rendered on the render thread, its start shown meanwhile.
QString longRunbook() {
    QString text = u"## Night run\n\nThe night run rebuilds every index, then checks each shard. "_qs
                   u"**Read the first failure first**: the later ones follow from it.\n\n"_qs;
    for (int step = 1; text.size() < 2 * NoteMarkdownView::renderedInBackgroundFrom; ++step) {
        text += u"### Step "_qs + QString::number(step) + u"\n\n"_qs + u"Stop the writers of shard "_qs +
                QString::number(step) +
                u", wait for the `replica lag` to reach zero, then rebuild it. See the "_qs
                u"[runbook](https://example.com/runbook) when it does not.\n\n"_qs +
                u"- check `shard-"_qs + QString::number(step) +
                u"` answers\n- compare its counts with the primary\n\n"_qs;
    }
    return text;
}

// Holds the render thread, as a long note's render does, until it goes: a note's render waits.
class HeldRender {
public:
    HeldRender() {
        NoteRendering::start([released = released_](const NoteRendering::StopFlag& stop) {
            while (!*released && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return true;
        });
    }
    ~HeldRender() { *released_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> released_ = std::make_shared<std::atomic<bool>>(false);
};

QString writeLibrary(const GalleryContext& context) {
    const QString root = context.scratchFolder + u"/detail-library"_qs;
    if (QDir(root).exists())
        return root;
    for (const auto& [path, text] : detailLibrary) {
        const QString file = root + u'/' + QString::fromUtf8(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(text);
    }
    QDir().mkpath(root + u"/Notes/Runbooks"_qs);
    QFile runbook(root + u"/Notes/Runbooks/night-run.md"_qs);
    if (runbook.open(QIODevice::WriteOnly)) {
        runbook.write("---\nschema: tavrine/v1\ntype: note\nname: Night run runbook\n"
                      "description: What to do when the night run stops.\ntags:\n  - runbook\n---\n");
        runbook.write(longRunbook().toUtf8());
    }
    // A command whose notes run long: drawn as a note's are, under its caption.
    QFile drain(root + u"/Notes/Runbooks/drain-node.md"_qs);
    if (drain.open(QIODevice::WriteOnly)) {
        drain.write("---\nschema: tavrine/v1\ntype: command\nname: Drain a node before maintenance\n"
                    "command: kubectl drain node-7 --ignore-daemonsets\ntags:\n  - runbook\n---\n");
        drain.write(longRunbook().toUtf8());
    }
    return root;
}

// The panel with a typed query and the named result's detail open; `keyboard` then presses the
// first copy button and moves the keyboard on with Tab, so the confirmation and the focus ring show.
class DetailPage : public QWidget {
public:
    DetailPage(const GalleryContext& context, const QString& typed, const QString& name,
               bool keyboard = false, bool renderHeld = false) {
        setAttribute(Qt::WA_DontShowOnScreen);
        if (renderHeld)
            held_ = std::make_unique<HeldRender>();
        const PageModelSetup setup = pageModelSetup(context, u"detail-"_qs, true);
        model_ = makePageModel(setup);
        importLibrary(*model_, *setup.choosers, writeLibrary(context));
        showPanel(this, *model_, context, typed, {makeDetailOverlay, {}});
        for (const SearchResult& result : model_->search().visibleResults()) {
            if (result.item.name == name) {
                model_->search().setDetailResult(result);
                break;
            }
        }
        settle(*model_);
        if (keyboard) {
            // The gallery moves this page into its own frame, which takes the focus away: the keys
            // go in once the frame is up.
            QTimer::singleShot(0, this, [this] { pressSpaceThenTab(); });
        }
    }

private:
    void pressSpaceThenTab() {
        QApplication::setActiveWindow(window());
        auto* overlay = findChild<DetailOverlay*>();
        if (!overlay)
            return;
        overlay->findChild<QWidget*>(u"copyCommandButton"_qs)->setFocus(Qt::OtherFocusReason);
        for (int key : {Qt::Key_Space, Qt::Key_Tab}) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused)
                return;
            const QString text = key == Qt::Key_Space ? u" "_qs : QString();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(focused, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(focused, &release);
        }
    }

    std::unique_ptr<HeldRender> held_;
    std::unique_ptr<AppModel> model_;
};

// Each type of entry, found by a typed query, and the long texts; `keyboard` pages show the
// confirmation and the focus ring.
const bool detailViewsRegistered = [] {
    struct Shot {
        QString view;
        QString typed;
        QString name;
        bool keyboard = false;
        bool renderHeld = false;
    };
    const std::vector<Shot> shots{
        {u"detailCommand"_qs, u"flush cache"_qs, u"Flush the DNS cache and show its statistics"_qs},
        // Texts longer than their room: a name over two lines, topics, tags and a path wider than the
        // line, a command wider than its capsule.
        {u"detailLongTexts"_qs, u"rollout"_qs,
         u"Restart every deployment of a namespace after its config maps or secrets "
         u"changed, one at a time, waiting for each rollout to finish before the next"_qs},
        {u"detailCommandGroup"_qs, u"prune"_qs, u"Docker cleanup, step by step"_qs},
        {u"detailKeyboard"_qs, u"prune"_qs, u"Docker cleanup, step by step"_qs, true},
        {u"detailBug"_qs, u"space"_qs, u"Docker build fails with no space left on device"_qs},
        // A bug ID far wider than the card: the badge is cut, its button stays in the card.
        {u"detailLongBugID"_qs, u"registry"_qs, u"Registry push fails with a digest mismatch"_qs},
        // The same bug among the results, with no detail open: no row grows past the panel.
        {u"panelLongBugID"_qs, u"fails"_qs, {}},
        {u"detailScript"_qs, u"port"_qs, u"Wait until a TCP port accepts connections"_qs},
        {u"detailNote"_qs, u"autovacuum"_qs, u"Postgres: when autovacuum falls behind"_qs},
        // A long note opened while another render holds the render thread: the status alone, until the
        // note is decoded there.
        {u"detailLongNoteWaiting"_qs, u"night run"_qs, u"Night run runbook"_qs, false, true},
        {u"detailCommandLongNotes"_qs, u"drain"_qs, u"Drain a node before maintenance"_qs},
    };
    for (const Shot& shot : shots) {
        Registration(
            shot.view, panelPageSize,
            [shot](const GalleryContext& context) {
                return new DetailPage(context, shot.typed, shot.name, shot.keyboard, shot.renderHeld);
            },
            false);
    }
    return true;
}();

// A long note's start, shown as the card shows it while the rest is rendered: the status in its corner.
class NotePreviewPage : public QWidget {
public:
    NotePreviewPage() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new NoteMarkdownView(longRunbook(), {}, this));
        layout->addStretch(1);
    }

private:
    HeldRender held_;
};

GALLERY_VIEW(noteLongPreview, 682, 260) {
    return new NotePreviewPage;
}

} // namespace
} // namespace tavrine::gallery
