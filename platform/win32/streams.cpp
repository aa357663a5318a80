// Files on Windows, opened by their full wide names with the system's
// sharing modes; a text is deleted only through a handle that is known to be
// on the file that was read.
#include "platform/streams.h"

#include "platform/input_file.h"
#include "platform/win32/path.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Deny-none in the sense of the C runtime: a text that another program still
// holds open for writing can be read, and nobody is kept from reading or
// writing it while we read. A directory cannot be opened so.
HANDLE
open_for_reading(const std::wstring& path)
{
    return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The stream of a handle open for reading; null when there is none (the
// handle is closed then).
std::FILE*
stream_of(HANDLE h)
{
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, "rb");
    if (f == nullptr)
        ::_close(fd);
    return f;
}

// Which file h is open on: the 128-bit file id and the 64-bit volume serial
// where the file system gives them (ReFS has no unique 64-bit index), else
// the file index and the volume serial. False for what is no file on a disk
// (a pipe, a device).
bool
identify(HANDLE h, input_file::identity& id)
{
    FILE_ID_INFO ids{};
    if (::GetFileInformationByHandleEx(h, FileIdInfo, &ids, sizeof ids)) {
        id.kind = 1;
        id.volume = ids.VolumeSerialNumber;
        id.id_low = 0;
        id.id_high = 0;
        for (int i = 0; i < 8; ++i) {
            id.id_low |= static_cast<std::uint64_t>(ids.FileId.Identifier[i]) << (8 * i);
            id.id_high |= static_cast<std::uint64_t>(ids.FileId.Identifier[8 + i]) << (8 * i);
        }
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info))
        return false;
    id.kind = 2;
    id.volume = info.dwVolumeSerialNumber;
    id.id_low = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    id.id_high = 0;
    return true;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whether path, followed through any links, leads to the file id. Asking
// for the attributes only, it is kept from no file by a sharing mode.
bool
leads_to(const std::wstring& path, const input_file::identity& id)
{
    const HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    input_file::identity now;
    const bool same = identify(h, now) && now == id;
    ::CloseHandle(h);
    return same;
}

} // namespace

std::FILE*
open_shared_read(const char* path)
{
    return stream_of(open_for_reading(wide_path(path)));
}

void
claim_standard_streams()
{
    // The C runtime gives a program without a standard handle a stream that
    // fails every read and write; no file the program opens takes its place.
}

bool
stdout_was_closed()
{
    return false; // its stream fails every write instead
}

bool
may_wait(std::FILE* f)
{
    const auto h = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)));
    return h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK;
}

bool
wait_for_input(std::FILE*)
{
    return false; // the C runtime reads no handle without waiting
}

std::FILE*
open_stdin_read()
{
    // In text mode the C runtime would turn CR LF into LF and stop at Ctrl+Z.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    return stdin;
}

bool
input_file::open(const char* path)
{
    close();
    name_ = path;
    identified_ = false;
    const HANDLE h = open_for_reading(wide_path(path));
    // Only a file on a disk is one again when its name is opened again (a
    // pipe would take another connection).
    if (h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_DISK)
        identified_ = identify(h, id_);
    stream_.reset(stream_of(h));
    return stream_ != nullptr;
}

input_file::removal
input_file::remove()
{
    close(); // it shares no deletion, not even with us
    if (!identified_)
        return removal::failed; // a pipe or a device: nothing to compare with
    const std::wstring path = wide_path(name_.c_str());
    // The name as it stands now, a link itself rather than what it leads to
    // (as DeleteFileW takes it), shared with everybody. Once this handle is
    // known to be on the file that was read, the file is deleted through it:
    // whatever is renamed or put in its place meanwhile, the deletion goes to
    // the file compared, never to another.
    const HANDLE h = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, share_all, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Gone, or the file that another program holds without sharing its
        // deletion, or one we may not delete.
        return leads_to(path, id_) ? removal::failed : removal::changed;
    }
    identity now;
    bool same = identify(h, now) && now == id_;
    BY_HANDLE_FILE_INFORMATION info{};
    // A link is compared by what it leads to. Should it be swapped between
    // the two looks, only a link can go, never the contents of a file.
    if (!same && ::GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        same = leads_to(path, id_);
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const bool deleted = same && ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition,
                                                              sizeof disposition);
    ::CloseHandle(h); // the file goes when its last handle closes
    if (!same)
        return removal::changed;
    // The mark is taken even where the removal then fails (a directory that
    // may not be written, a read-only file system, an immutable file): the
    // file is gone only when its entry no longer leads to it. One that
    // another program holds open goes when that program closes it, and
    // cannot be opened meanwhile.
    return deleted && !leads_to(path, id_) ? removal::removed : removal::failed;
}

input_file::~input_file()
{
    close();
}

bool
names_non_directory(const char* path)
{
    const DWORD attributes = ::GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool
names_regular_file(const char* path)
{
    // Opened for its attributes only, a file is kept from us by no sharing
    // mode; a directory cannot be opened so, and a device is no disk file.
    const HANDLE h = ::CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES, share_all,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = ::GetFileType(h) == FILE_TYPE_DISK &&
                         ::GetFileInformationByHandle(h, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(h);
    return regular;
}
