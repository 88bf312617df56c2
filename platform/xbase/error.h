// Error reporting of the table engine: a code for the caller and a German sentence for the user.
#pragma once

#include <string>

namespace xbase
{

enum class ErrorCode {
    None = 0,
    FileNotFound,
    OpenFailed,
    AccessDenied,  // locked by another program, or opened read-only
    NotATable,     // header unreadable or of an unknown version
    CorruptHeader, // header fields disagree with each other or with the file size
    CorruptMemo,   // memo pointer or memo block out of range
    CorruptIndex,  // an index node or header that cannot be right
    ReadFailed,
    WriteFailed,
    LockFailed,
    NoSuchField,
    TypeMismatch,
    ValueTooLong,
    Syntax, // expression syntax error
    Unsupported,
    Cancelled,
    UniqueViolation,
};

struct Error {
    ErrorCode code = ErrorCode::None;
    std::string message; // German, UTF-8; empty when code == None

    explicit operator bool() const { return code != ErrorCode::None; }
    void set(ErrorCode c, std::string msg)
    {
        code = c;
        message = std::move(msg);
    }
    void clear()
    {
        code = ErrorCode::None;
        message.clear();
    }
};

} // namespace xbase
