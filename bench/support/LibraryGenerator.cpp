/*
 * Writes a synthetic notebook to disk as Markdown files with YAML front matter, and separately a
 * few very long notes. For each entry, generateLibrary() draws a type, builds the front matter and
 * body from random words, and writes the file into a folder chosen by type, topic and index. A
 * single Writer supplies the random choices for the whole library, so the order of draws is part
 * of the result: one more draw in an early entry changes the entries after it. Long notes use a
 * generator of their own, so writing them does not disturb the library. Samples of what was
 * written are gathered on the way for building queries.
 */
#include "support/LibraryGenerator.h"

#include <QDir>
#include <QFile>

#include <random>
#include <stdexcept>
#include <utility>

namespace tavrine::bench {
namespace {

// Split once, on first use, and kept for the life of the program, so references to it stay valid.
// Each piece of the literal but the last ends in a space, without which two words would merge at
// the join. A few words, such as volume and token, occur twice and are drawn twice as often.
const QStringList& words() {
    static const QStringList list = QStringLiteral("git docker kubectl deploy nginx postgres redis kafka "
                                                   "terraform ansible helm pod service ingress volume "
                                                   "cluster node namespace secret config map rollout restart "
                                                   "status logs tail grep awk sed curl wget ssh scp "
                                                   "rsync tar zip unzip build test release branch merge "
                                                   "rebase commit push pull fetch stash tag remote origin "
                                                   "upstream cache clear flush index query table migrate "
                                                   "schema backup restore dump replica primary failover "
                                                   "latency timeout retry queue worker cron schedule job "
                                                   "batch stream socket port proxy certificate tls dns "
                                                   "resolver route firewall iptables systemd journal unit "
                                                   "timer mount disk partition memory swap cpu load "
                                                   "profile trace debug breakpoint crash panic segfault leak "
                                                   "thread lock mutex deadlock race signal process "
                                                   "kernel module driver firmware update upgrade package "
                                                   "install remove python node npm yarn cargo rustc "
                                                   "gradle maven java javac compiler linker symbol library "
                                                   "header shared static object archive container "
                                                   "image registry layer volume network bridge overlay "
                                                   "compose swarm gateway balancer health probe metric "
                                                   "alert dashboard grafana prometheus exporter scrape label "
                                                   "selector annotation webhook token oauth login "
                                                   "session cookie header payload json yaml toml parser "
                                                   "encoder decoder unicode locale timezone calendar "
                                                   "invoice customer account billing report export import "
                                                   "csv excel pdf render template theme font badge "
                                                   "search filter sort rank score fuzzy match token prefix "
                                                   "suffix vector embedding model training dataset "
                                                   "notebook jupyter pandas numpy plot chart sqlite mysql "
                                                   "mongo elastic opensearch lucene shard segment "
                                                   "snapshot archive retention policy permission role group "
                                                   "user admin sudo chmod chown umask environment "
                                                   "variable path shell bash zsh fish alias function prompt "
                                                   "history completion keyboard shortcut clipboard "
                                                   "window panel screen display monitor audio bluetooth wifi "
                                                   "printer scanner camera battery power sleep wake")
                                        .split(u' ', Qt::SkipEmptyParts);
    return list;
}

// A few non-ASCII words, as real notes have them.
const QStringList& accentedWords() {
    static const QStringList list = {QString::fromUtf8("café"),     QString::fromUtf8("größe"),
                                     QString::fromUtf8("résumé"),   QString::fromUtf8("naïve"),
                                     QString::fromUtf8("señal"),    QString::fromUtf8("日本語"),
                                     QString::fromUtf8("Ångström"), QString::fromUtf8("façade")};
    return list;
}

// These become folder names as they stand, so a name must hold no spaces, which would split it,
// and no slash, which would add a folder level.
const QStringList& topicNames() {
    static const QStringList list = QStringLiteral("Containers Kubernetes Git Databases Networking Linux "
                                                   "macOS Python Rust Java Frontend Backend Security "
                                                   "Monitoring Storage Cloud CI Release Editors Shell "
                                                   "Printing Audio Hardware Billing Reports Search Auth "
                                                   "Email Calendar Backups Logging Queues Caching Testing "
                                                   "Profiling Packaging Docs Design Mobile Data")
                                        .split(u' ', Qt::SkipEmptyParts);
    return list;
}

// Turns one seeded engine into words, phrases, prose, commands and bug IDs. The larger builders
// call the smaller ones, so their draws all come from the same sequence.
class Writer {
public:
    explicit Writer(std::uint32_t seed)
        : random_(seed) {}

    // Both bounds are included, so callers indexing a list pass its size minus one.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    // About one word in a hundred is accented. Those words are not in generatorVocabulary(), so
    // queries built from it do not contain them.
    QString word() {
        if (chance(0.01))
            return accentedWords()[uniform(0, int(accentedWords().size()) - 1)];
        return words()[uniform(0, int(words().size()) - 1)];
    }

    QString phrase(int low, int high) {
        QStringList parts;
        const int n = uniform(low, high);
        for (int i = 0; i < n; ++i)
            parts << word();
        return parts.join(u' ');
    }

    // Only the first character is raised; one without an uppercase form, as in 日本語, stays as it
    // is.
    QString title(int low, int high) {
        QString text = phrase(low, high);
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }

    QString sentence() { return title(6, 16) + u'.'; }

    // Zero sentences give an empty string, which generateLibrary() relies on for command groups
    // without a body.
    QString paragraph(int sentences) {
        QStringList parts;
        for (int i = 0; i < sentences; ++i)
            parts << sentence();
        return parts.join(u' ');
    }

    // Two words, up to three flags, then perhaps a .conf path and a grep pipe, such as: docker
    // cache --retry proxy/token.conf | grep leak
    QString commandLine() {
        QString line = word() + u' ' + word();
        const int flags = uniform(0, 3);
        for (int i = 0; i < flags; ++i)
            line += (chance(0.5) ? u" --"_qs : u" -"_qs) + word();
        if (chance(0.5))
            line += u" "_qs + word() + u"/"_qs + word() + u".conf"_qs;
        if (chance(0.3))
            line += u" | grep "_qs + word();
        return line;
    }

    // The upper index 7 must follow the number of prefixes. IDs run from 1 to 99999 and are not
    // checked for repeats, so two bugs can share one.
    QString bugID() {
        static const char16_t* projects[] = {u"ABC",  u"OPS", u"INFRA", u"WEB",
                                             u"CORE", u"DB",  u"NET",   u"SEC"};
        return QString::fromUtf16(projects[uniform(0, 7)]) + u'-' + QString::number(uniform(1, 99999));
    }

private:
    std::mt19937 random_;
};

// In a single-quoted YAML scalar the quote itself is the one character that needs escaping, by
// doubling: it's becomes 'it''s'. Characters such as # or | then lose their special meaning.
// Callers pass text of a single line; yamlBlock() takes the rest.
QString yamlQuoted(const QString& text) {
    QString escaped = text;
    escaped.replace(u'\'', u"''"_qs);
    return u'\'' + escaped + u'\'';
}

// Writes a literal block, which keeps line breaks. Each line is indented by two spaces to mark it
// as part of the value, and the minus in |- drops the final line break when the value is read. The
// key must stand at the top level, as it gets no indent.
QString yamlBlock(const QString& key, const QString& text) {
    QString block = key + u": |-\n"_qs;
    for (const QString& line : text.split(u'\n'))
        block += u"  "_qs + line + u'\n';
    return block;
}

// Replaces an existing file. The folder must already exist, and a failed open or a short write
// throws, which ends the whole generation.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

const QStringList& generatorVocabulary() {
    return words();
}

// Adds whole sections until the target is reached, so the text may run past it by part of a
// section, and a target of 0 gives an empty text. The length is counted in characters, which
// equals bytes here because the vocabulary and the markup are plain ASCII.
QString ordinaryMarkdown(qint64 bytes, std::uint32_t seed) {
    std::mt19937 random(seed);
    const QStringList& vocabulary = words();
    const auto word = [&] { return vocabulary[int(random() % std::uint32_t(vocabulary.size()))]; };
    const auto sentence = [&](int count) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts.append(word());
        return parts.join(u' ');
    };
    QString text;
    // The extra 4096 leaves room for the section that crosses the target, so the text need not be
    // reallocated at the end.
    text.reserve(bytes + 4096);
    for (int section = 0; text.size() < bytes; ++section) {
        // The running section number keeps headings distinct even when their words repeat.
        text += u"## "_qs + sentence(4) + u' ' + QString::number(section) + u"\n\n"_qs;
        for (int paragraph = 0; paragraph < 3; ++paragraph)
            text += sentence(30) + u" **"_qs + word() + u"** `"_qs + word() + u"` ["_qs + word() +
                    u"](https://example.com/"_qs + word() + u") "_qs + sentence(25) + u"\n\n"_qs;
        for (int item = 0; item < 4; ++item)
            text += u"- "_qs + sentence(8) + u'\n';
        text += u"\n```sh\n"_qs + word() + u" --"_qs + word() + u' ' + word() + u"\n```\n\n"_qs;
        text += u"| "_qs + word() + u" | "_qs + word() + u" |\n|---|---|\n| "_qs + sentence(3) + u" | "_qs +
                sentence(3) + u" |\n\n"_qs;
    }
    return text;
}

// The target sizes apply to the Markdown alone, so each file is larger by its front matter, and
// the returned total counts both.
std::int64_t writeLongNotes(const QString& root) {
    const QString folder = root + u"/Notes/Long"_qs;
    QDir().mkpath(folder);
    std::int64_t written = 0;
    const std::pair<const char*, qint64> notes[] = {
        {"one", 1'000'000}, {"two", 2'000'000}, {"three-and-a-half", 3'500'000}, {"five", 5'000'000}};
    // Raised for each note, so the four texts differ while staying the same from run to run.
    std::uint32_t seed = 7;
    for (const auto& [name, bytes] : notes) {
        const QByteArray file =
            (u"---\nschema: tavrine/v1\ntype: note\nname: Long note "_qs + QString::fromLatin1(name) +
             u"\ntags: [long]\n---\n"_qs + ordinaryMarkdown(bytes, seed++))
                .toUtf8();
        writeFile(folder + u"/long-note-"_qs + QString::fromLatin1(name) + u".md"_qs, file);
        written += file.size();
    }
    return written;
}

// Files are named by index, so a second run into the same root overwrites entries that land on the
// same path and leaves other files alone. With the same seed, a smaller count gives the first
// entries of a larger library.
GeneratedLibrary generateLibrary(const QString& root, std::int64_t count, std::uint32_t seed) {
    Writer w(seed);
    GeneratedLibrary library;
    library.root = root;
    QStringList tagPool;
    // Takes every seventh word, starting with git, kafka and volume, and wraps round at the end of
    // the list. Repeats are removed afterwards, so the pool may hold fewer than 60 tags.
    for (int i = 0; i < 60; ++i)
        tagPool << words()[(i * 7) % words().size()];
    tagPool.removeDuplicates();
    library.tags = tagPool;

    // The type number indexes types, folders and weights alike and selects the case in the switch
    // below, so all four must change together.
    static const char16_t* types[] = {u"command", u"command-group", u"bug", u"script", u"note"};
    static const char16_t* folders[] = {u"Commands", u"Groups", u"Bugs", u"Scripts", u"Notes"};
    // Commands dominate a real notebook; groups and scripts are rarer.
    static const int weights[] = {40, 10, 20, 10, 20};

    QDir().mkpath(root);
    for (std::int64_t index = 0; index < count; ++index) {
        // Walks the weights until the pick falls inside one. A pick of 65 loses 40 and then 10,
        // and the remaining 15 is below 20, so the type is 2, a bug. The weights must add up to at
        // least 100, or a high pick would run past the array.
        int pick = w.uniform(0, 99);
        int type = 0;
        while (pick >= weights[type]) {
            pick -= weights[type];
            ++type;
        }
        const QString name = w.title(2, 5);
        QString yaml = u"schema: tavrine/v1\ntype: "_qs + QString::fromUtf16(types[type]) + u"\nname: "_qs +
                       yamlQuoted(name) + u'\n';
        if (w.chance(0.8))
            yaml += u"description: "_qs + yamlQuoted(w.sentence()) + u'\n';
        // With no tags the key is left out altogether. Draws are independent, so an entry can name
        // the same tag twice.
        const int tagCount = w.uniform(0, 4);
        if (tagCount > 0) {
            yaml += u"tags:\n"_qs;
            for (int t = 0; t < tagCount; ++t)
                yaml += u"- "_qs + tagPool[w.uniform(0, int(tagPool.size()) - 1)] + u'\n';
        }
        if (w.chance(0.2))
            yaml += u"aliases:\n- "_qs + yamlQuoted(w.title(1, 3)) + u'\n';
        // The colour is quoted because a bare # after a space would start a YAML comment and leave
        // the value empty.
        if (w.chance(0.05))
            yaml += u"display:\n  label: "_qs + yamlQuoted(w.title(1, 2)) + u"\n  color: '#3366ff'\n"_qs;

        QString body;
        switch (type) {
        case 0:
            yaml += u"command: "_qs + yamlQuoted(w.commandLine()) + u'\n';
            // Two lines of output, hence a block and not a quoted scalar.
            if (w.chance(0.3))
                yaml += yamlBlock(u"expected_output"_qs, w.phrase(3, 8) + u'\n' + w.phrase(3, 8));
            body = w.chance(0.5) ? w.paragraph(w.uniform(1, 3)) : QString();
            break;
        case 1: {
            // Each variant is a list item, with its command indented by two spaces to belong to
            // the same item as the name.
            yaml += u"commands:\n"_qs;
            const int variants = w.uniform(2, 6);
            for (int v = 0; v < variants; ++v)
                yaml += u"- name: "_qs + yamlQuoted(w.title(1, 3)) + u"\n  command: "_qs +
                        yamlQuoted(w.commandLine()) + u'\n';
            body = w.paragraph(w.uniform(0, 2));
            break;
        }
        case 2: {
            const QString id = w.bugID();
            // Only the sample is capped, at the first 2000 bugs; later IDs are still written to
            // their files.
            if (library.bugIDs.size() < 2000)
                library.bugIDs << id;
            yaml += u"bug_id: "_qs + yamlQuoted(id) + u'\n';
            yaml += u"workaround: "_qs + yamlQuoted(w.paragraph(w.uniform(1, 2))) + u'\n';
            if (w.chance(0.6))
                yaml += u"resolution: "_qs + yamlQuoted(w.paragraph(1)) + u'\n';
            body = w.paragraph(w.uniform(1, 4));
            break;
        }
        case 3: {
            yaml += u"language: "_qs + (w.chance(0.6) ? u"bash"_qs : u"python"_qs) + u'\n';
            QStringList lines;
            // About a fifth of the 8 to 60 lines are comments. The others are made-up command
            // lines whichever language was named above.
            const int count2 = w.uniform(8, 60);
            for (int l = 0; l < count2; ++l)
                lines << (w.chance(0.2) ? u"# "_qs + w.phrase(3, 8) : w.commandLine());
            yaml += yamlBlock(u"script"_qs, lines.join(u'\n'));
            body = w.chance(0.5) ? w.paragraph(1) : QString();
            break;
        }
        default: {
            QStringList sections;
            const int count3 = w.uniform(2, 8);
            for (int s = 0; s < count3; ++s)
                sections << u"## "_qs + w.title(2, 4) + u"\n\n"_qs + w.paragraph(w.uniform(2, 6));
            body = sections.join(u"\n\n"_qs);
            break;
        }
        }

        // Drawn after the body, so the topic has no bearing on the entry's words or tags.
        const QString topic = topicNames()[w.uniform(0, int(topicNames().size()) - 1)];
        // The part comes from the index over all types, not from a count for each folder: entry
        // 4500 goes to part-2. No folder therefore gets more than 2000 entries in a run.
        QString folder = root + u'/' + QString::fromUtf16(folders[type]) + u'/' + topic;
        // Large libraries spread over more folders, as people file them.
        folder += u"/part-"_qs + QString::number(index / 2000);
        QDir().mkpath(folder);
        const QString file = folder + u"/entry-"_qs + QString::number(index) + u".md"_qs;
        // An empty body ends the file at the closing marker; otherwise a blank line parts it from
        // the text. Encoding before the size is taken makes library.bytes count UTF-8 bytes, not
        // characters.
        QByteArray bytes =
            (u"---\n"_qs + yaml + u"---\n"_qs + (body.isEmpty() ? QString() : u'\n' + body + u'\n')).toUtf8();
        writeFile(file, bytes);
        library.bytes += bytes.size();
        ++library.entries;
        if (library.names.size() < 2000)
            library.names << name;
    }
    return library;
}

} // namespace tavrine::bench
