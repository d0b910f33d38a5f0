/*
 * Keeps a column of widgets matched to a list of ids, with dividers between neighbours. A sync
 * drops the rows whose id has gone, empties the layout, grows the divider pool and then adds
 * everything again in the given order.
 */
#include "ui/kit/KeyedList.h"

#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrine {
namespace {

// A one-point line in the primary colour at an opacity, with space above and below.
class Divider : public QWidget {
public:
    Divider(qreal opacity, int padding)
        : opacity_(opacity) {
        // A padding of 4 makes the widget 9 high, and the integer division in the paint event puts
        // the line at y 4.
        setFixedHeight(1 + 2 * padding);
        setObjectName(u"divider"_qs);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor line = ThemeScope::context(this).system(SystemColor::secondary, opacity_ * 0.5);
        painter.fillRect(QRectF(0, height() / 2, width(), 1), line);
    }

private:
    qreal opacity_;
};

} // namespace

KeyedList::KeyedList(int spacing, qreal dividerOpacity, int dividerPadding, QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
    , dividerOpacity_(dividerOpacity)
    , dividerPadding_(dividerPadding) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
}

void KeyedList::sync(const QStringList& ids, const std::function<QWidget*(const QString& id)>& make) {
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        // Deleted once control is back in the event loop, so a row's own signal may lead to the
        // sync that drops it.
        it.value()->deleteLater();
        it.value()->hide();
        it = rows_.erase(it);
    }
    // The rows and dividers are kept and laid out again; only the layout's items go.
    while (QLayoutItem* item = layout_->takeAt(0))
        delete item;
    // The pool only grows. The sizes are signed, so an empty list compares with -1 and adds none.
    while (dividers_.size() < ids.size() - 1)
        dividers_.append(new Divider(dividerOpacity_, dividerPadding_));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // A new id gets a null entry here, filled through the reference. So `make` must return a
        // widget and must not sync this list, which could leave the reference stale.
        QWidget*& row = rows_[ids[i]];
        if (!row) {
            row = make(ids[i]);
            row->setParent(this);
        }
        layout_->addWidget(row);
        // Setting a new parent hides a widget, so it has to be shown again.
        row->show();
        if (i + 1 < ids.size()) {
            dividers_[i]->setParent(this);
            layout_->addWidget(dividers_[i]);
            dividers_[i]->show();
        }
    }
    // With 3 ids, dividers 0 and 1 stay and those from 2 on are hidden.
    for (qsizetype i = std::max<qsizetype>(ids.size() - 1, 0); i < dividers_.size(); ++i)
        dividers_[i]->hide();
    ids_ = ids;
}

int KeyedList::dividerCount() const {
    return static_cast<int>(std::max<qsizetype>(ids_.size() - 1, 0));
}

} // namespace tavrine
