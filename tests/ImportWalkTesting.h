#pragma once

// The import walk's hook for tests, which the library defines and no header of it declares: called
// with each folder of the library right after it was listed and with each file right before it is
// read. Set it through ImportWalkTouch, which clears it again.

#include <QString>

#include <functional>
#include <utility>

namespace tavrine::importWalkTesting {
extern std::function<void(const QString& path)> touch;
} // namespace tavrine::importWalkTesting

namespace tavrine::testing {

class ImportWalkTouch {
public:
    explicit ImportWalkTouch(std::function<void(const QString& path)> touch) {
        importWalkTesting::touch = std::move(touch);
    }
    ~ImportWalkTouch() { importWalkTesting::touch = nullptr; }
    ImportWalkTouch(const ImportWalkTouch&) = delete;
    ImportWalkTouch& operator=(const ImportWalkTouch&) = delete;
};

} // namespace tavrine::testing
