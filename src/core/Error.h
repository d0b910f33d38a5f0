#pragma once

#include <QString>

#include <exception>
#include <string>

namespace tavrine {

// Base of every error the core throws. description() is the sentence shown to the user.
class Error : public std::exception {
public:
    explicit Error(QString description);

    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString description_;
    std::string utf8_;
};

// A file or folder could not be read, written or created.
class IoError : public Error {
public:
    using Error::Error;
};

// A file could not be written, with the system's error number (core/SystemError.h names its cause).
class WriteError : public IoError {
public:
    WriteError(QString description, int systemErrno)
        : IoError(std::move(description))
        , systemErrno_(systemErrno) {}

    int systemErrno() const { return systemErrno_; }

private:
    int systemErrno_ = 0;
};

} // namespace tavrine

namespace tavrine {

// Stored data (a JSON column, a settings value) did not have the expected shape.
class DecodingError : public Error {
public:
    using Error::Error;
};

} // namespace tavrine
