#pragma once

// A field with its title above it, as a small semibold caption in the secondary style.

#include <QWidget>

namespace tavrine {

class LabeledField : public QWidget {
public:
    LabeledField(const QString& title, QWidget* field, QWidget* parent = nullptr);
    QWidget* field() const { return field_; }
    // Puts another field in its place (the old one is deleted).
    void replaceField(QWidget* field);

private:
    QWidget* field_;
};

} // namespace tavrine
