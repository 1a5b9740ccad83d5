// The small exception hierarchy of the system. Every error carries the text the
// user or the caller sees; the kinds exist so that callers can tell them apart.
#pragma once

#include <exception>
#include <string>

namespace kordalia {

// Base of every error the system raises; Message() is the text as shown.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(long long index);
};

// "Cannot open file %s".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& fileName);
};

// "Cannot create file %s".
class EFCreateError : public Exception {
public:
    explicit EFCreateError(const std::string& fileName);
};

// Registry failures: "Invalid data type for '%s'", "Failed to set data for '%s'".
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// "Stream read error" / "Stream write error".
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
};
class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
};

}  // namespace kordalia
