#include "line_reader.h"

#include "support/strutil.h"
#include "support/xmem.h"

#include <cstring>

namespace {

// The content of one line as it is read: a block of the heap that grows as
// the line does, so that a failed allocation is an answer and not an end.
class line_buffer {
  public:
    line_buffer() = default;
    line_buffer(const line_buffer&) = delete;
    line_buffer& operator=(const line_buffer&) = delete;
    ~line_buffer() { scrivox::x_free(data_); }

    /// Room for the first bytes; false when the heap gives none.
    bool start() { return grow(initial_size); }

    /// Appends c; false when the heap gives no room for it.
    bool push(char c)
    {
        if (len_ + 1 == size_ && !grow(size_ * 2))
            return false;
        data_[len_++] = c;
        data_[len_] = '\0';
        return true;
    }

    std::size_t size() const { return len_; }
    char* text() { return data_; }

  private:
    static constexpr std::size_t initial_size = 200; // most lines are short

    bool grow(std::size_t size)
    {
        auto* bigger = static_cast<char*>(scrivox::x_malloc(size));
        if (bigger == nullptr)
            return false;
        if (data_ != nullptr)
            std::memcpy(bigger, data_, len_);
        bigger[len_] = '\0';
        scrivox::x_free(data_);
        data_ = bigger;
        size_ = size;
        return true;
    }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t len_ = 0;
};

line_status
end_of_text(const line_source& src)
{
    if (src.too_large())
        return line_status::too_large;
    if (src.broken())
        return line_status::broken;
    return src.failed() ? line_status::read_error : line_status::end;
}

// Tabs become blanks, the blanks at the end go, and the blanks and tabs at
// the start are skipped.
std::string
cleaned(char* content)
{
    for (char* c = content; *c != '\0'; ++c)
        if (*c == '\t')
            *c = ' ';
    for (std::size_t end = std::strlen(content); end > 0 && content[end - 1] == ' ';)
        content[--end] = '\0';
    return scrivox::ltrim(content);
}

} // namespace

line_status
_fgets(line_source& src, std::size_t max, std::string& line, line_info& info)
{
    line_buffer content;
    if (!content.start())
        return line_status::no_memory;
    bool any = false;
    bool in_content = true; // no ';' or CR has ended the content yet
    bool nul = false;
    for (;;) {
        const int c = src.get();
        if (c == EOF) {
            if (src.failed() || src.too_large() || !any)
                return end_of_text(src);
            break;
        }
        any = true;
        if (c == '\n')
            break;
        if (c == '\0') {
            // The line is refused whatever follows: the rest is not read.
            nul = true;
            break;
        }
        if (c == ';' || c == '\r')
            in_content = false;
        if (!in_content)
            continue;
        if (content.size() == max)
            return line_status::too_long;
        if (!content.push(static_cast<char>(c)))
            return line_status::no_memory;
    }
    line = cleaned(content.text());
    info.nul_byte = nul;
    return line_status::read;
}
