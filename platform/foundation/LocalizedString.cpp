/*
 * Turns a translated printf-like template and a list of typed arguments into display text.
 * resolved looks its key up through Bundle::main() and passes the result to formatLocalized.
 * formatLocalized walks the template once, copying literal bytes and replacing each recognised
 * conversion with argumentText's rendering of the matching argument. An argument of the wrong kind
 * for its conversion still renders as text instead of failing.
 */
#include "platform/foundation/LocalizedString.h"

#include <cstdio>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringFormat.h"

namespace Foundation {

namespace {
// A string argument is returned as is under any conversion. An integer under %f prints as a real
// with the given precision, or six digits when none was written, so 42 with %.2f gives "42.00". A
// real under %@ uses %g, and under %d the cast truncates it toward zero, so 2.9 gives "2".
std::string argumentText(const LocalizedStringResource::Argument& arg, char conversion, int precision) {
    if (auto s = std::get_if<std::string>(&arg)) return *s;
    char buf[64];
    if (auto i = std::get_if<std::int64_t>(&arg)) {
        if (conversion == 'f') {
            std::snprintf(buf, sizeof buf, "%.*f", precision < 0 ? 6 : precision, static_cast<double>(*i));
        } else {
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*i));
        }
        return buf;
    }
    double d = std::get<double>(arg);
    if (conversion == 'f') return stringWithFormat("%.*f", precision < 0 ? 6 : precision, d);
    if (conversion == '@') return stringWithFormat("%g", d);
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    return buf;
}
}  // namespace

std::string formatLocalized(const std::string& format,
                            const std::vector<LocalizedStringResource::Argument>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' that is the template's last character is copied literally, like any other
        // character.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        std::size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // Optional position "N$".
        std::size_t position = next;
        std::size_t k = j;
        while (k < format.size() && format[k] >= '0' && format[k] <= '9') ++k;
        if (k > j && k < format.size() && format[k] == '$') {
            position = static_cast<std::size_t>(std::stoul(format.substr(j, k - j))) - 1;
            j = k + 1;
        }
        // -1 means no precision was written, while "%.f" gives precision 0.
        int precision = -1;
        if (j < format.size() && format[j] == '.') {
            ++j;
            precision = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                precision = precision * 10 + (format[j++] - '0');
        }
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'q')) ++j;
        // A template that ends inside a conversion, such as "%.2", is copied from the '%' onward
        // and formatting stops.
        if (j >= format.size()) {
            out += format.substr(i);
            break;
        }
        char conversion = format[j];
        // %i and %u render like %d. Any other letter, such as %s or %x, is copied with its
        // precision and modifiers and takes no argument.
        if (conversion == 'd' || conversion == 'i' || conversion == 'u') conversion = 'd';
        if (conversion != 'd' && conversion != '@' && conversion != 'f') {
            out += format.substr(i, j - i + 1);
            i = j;
            continue;
        }
        // A position past the end of the arguments writes "(null)".
        out += position < args.size() ? argumentText(args[position], conversion, precision) : "(null)";
        // The sequential counter advances only when this conversion used the argument it points
        // at. So in "%2$@ %@", the second conversion still takes argument 0.
        if (position == next) ++next;
        i = j;
    }
    return out;
}

std::string LocalizedStringResource::resolved() const {
    return formatLocalized(Bundle::main().localizedString(key_), arguments_);
}

}  // namespace Foundation
