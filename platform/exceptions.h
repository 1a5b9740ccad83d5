// The small exception hierarchy of the system. Every error carries the text the
// user or the caller sees; the kinds exist so that callers can tell them apart.
#pragma once

#include <exception>
#include <string>

#include "platform/file_path.h"

namespace kordalia {

// Base of every error the system raises; Message() is the text as shown.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// "List index out of bounds (%d)".
class EListError : public Exception {
public:
    explicit EListError(long long index);
};

// A file that could not be used; the path is kept as it is, the message shows
// it as far as a text can.
class EFileError : public Exception {
public:
    EFileError(std::string_view what, const FilePath& path)
        : Exception(std::string(what) + path.TextForMessage()), FPath(path) {}
    const FilePath& Path() const noexcept { return FPath; }

private:
    FilePath FPath;
};

// "Cannot open file %s".
class EFOpenError : public EFileError {
public:
    explicit EFOpenError(const FilePath& path) : EFileError("Cannot open file ", path) {}
};

// "Cannot create file %s".
class EFCreateError : public EFileError {
public:
    explicit EFCreateError(const FilePath& path) : EFileError("Cannot create file ", path) {}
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
