// printf to DOS's standard output handle, so that a redirection catches
// it. As DOS's text mode writes it, "\n" goes out as CR LF. Conversions:
// %s, %c, %d, %u and %%, which is all the show prints.
#include <cstdio>

#include "platform/dos/dos_calls.h"

namespace {

constexpr uint16_t standard_output = 1;

struct Output {
    char bytes[128];
    uint16_t count = 0;
    int total = 0;

    void flush()
    {
        dos::write_file(standard_output, bytes, count);
        count = 0;
    }
    void put(char c)
    {
        if (count == sizeof bytes)
            flush();
        bytes[count++] = c;
        total++;
    }
    void text(char c)
    {
        if (c == '\n')
            put('\r');
        put(c);
    }
    void number(uint32_t value)
    {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            put(digits[--n]);
    }
};

} // namespace

extern "C" int printf(const char *format, ...)
{
    Output out;
    __builtin_va_list arguments;
    __builtin_va_start(arguments, format);
    for (const char *f = format; *f != 0; f++) {
        if (*f != '%' || f[1] == 0) {
            out.text(*f);
            continue;
        }
        switch (*++f) {
        case 's':
            for (const char *s = __builtin_va_arg(arguments, const char *); *s != 0; s++)
                out.text(*s);
            break;
        case 'c':
            out.text(static_cast<char>(__builtin_va_arg(arguments, int)));
            break;
        case 'd': {
            const int value = __builtin_va_arg(arguments, int);
            if (value < 0)
                out.put('-');
            out.number(value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value));
            break;
        }
        case 'u':
            out.number(__builtin_va_arg(arguments, unsigned));
            break;
        default:
            out.put(*f);
        }
    }
    __builtin_va_end(arguments);
    out.flush();
    return out.total;
}
