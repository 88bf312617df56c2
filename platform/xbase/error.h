// Error reporting of the table engine: a code for the caller and a German sentence for the user.
#pragma once

#include <cerrno>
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
    // An index file that lags behind its table: it lacks the key of one of the table's last
    // records (an older copy of the file put back, records appended by a program that does not
    // keep it). Its keys may all be right, but a seek through it may miss a record.
    IndexBehind,
    ReadFailed,
    WriteFailed,
    LockFailed,
    // A lock refused for a cause its message names and that may end, other than another open of
    // this engine holding it: another program's record lock that keeps an index file a writer
    // left marked from its rebuild.
    LockBlocked,
    NoSuchField,
    TypeMismatch,
    ValueTooLong,
    Syntax, // expression syntax error
    Unsupported,
    Cancelled,
    UniqueViolation,
    Exists, // a file stands where a new one was to be made; it was left as it is
};

struct Error {
    ErrorCode code = ErrorCode::None;
    std::string message; // German, UTF-8; empty when code == None
    // The file that this user may not open or write (the system refused it for want of rights),
    // when that is why the call failed; empty otherwise.
    std::string deniedFile;

    Error() = default;
    Error(ErrorCode c, std::string msg) : code(c), message(std::move(msg)) {}

    explicit operator bool() const { return code != ErrorCode::None; }
    void set(ErrorCode c, std::string msg)
    {
        code = c;
        message = std::move(msg);
        deniedFile.clear();
    }
    // As set(), naming `file` as the one this user may not use when `errnoValue` says that the
    // system refused it for want of rights.
    void set(ErrorCode c, std::string msg, int errnoValue, const std::string& file)
    {
        set(c, std::move(msg));
        if (refusedForRights(errnoValue))
            deniedFile = file;
    }
    void clear()
    {
        code = ErrorCode::None;
        message.clear();
        deniedFile.clear();
    }
    // Whether an errno value says that the system refused a file for want of rights.
    static bool refusedForRights(int errnoValue)
    {
        return errnoValue == EACCES || errnoValue == EPERM;
    }
};

} // namespace xbase
