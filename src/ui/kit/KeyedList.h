#pragma once

// A column of rows kept by identity: a sync creates rows for new identities, drops the rows whose
// identity went, and puts the rest in the given order, so a row keeps its own state (expanded, the
// field being typed in) while the lists it shows are published again. A divider at an opacity
// follows every row but the last.

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tavrine {

class KeyedList : public QWidget {
    Q_OBJECT

public:
    KeyedList(int spacing, qreal dividerOpacity, int dividerPadding, QWidget* parent = nullptr);

    // Makes the rows of `ids` (in that order), creating missing ones with `make`.
    void sync(const QStringList& ids, const std::function<QWidget*(const QString& id)>& make);

    QWidget* row(const QString& id) const { return rows_.value(id); }
    const QStringList& ids() const { return ids_; }
    // The dividers shown now.
    int dividerCount() const;

private:
    QVBoxLayout* layout_;
    qreal dividerOpacity_;
    int dividerPadding_;
    QStringList ids_;
    QHash<QString, QWidget*> rows_;
    QList<QWidget*> dividers_;
};

} // namespace tavrine
