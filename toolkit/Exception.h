#pragma once
#include <stdexcept>
#include <string>

// The toolkit's exception object. Message() is CP1250 text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that is not a number, a time outside a day, and similar conversion failures.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A picture the JPEG decoder could not read.
class EJPEG : public Exception {
public:
    using Exception::Exception;
};

// A picture the bitmap decoder could not read.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A file that could not be opened, read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};
