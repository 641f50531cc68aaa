// Any draft, as UTF-8 bytes, read as the daily line.
#include "MirvonLine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString draft = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const MirvonLine::Line line = MirvonLine::firstLine(draft);
    // Reading only takes markup away, and runs of one style are joined.
    if (line.plainText().size() > MirvonLine::paragraph(draft).size())
        __builtin_trap();
    for (qsizetype i = 0; i < line.runs.size(); ++i) {
        if (line.runs[i].text.isEmpty() || (i > 0 && line.runs[i].sameStyle(line.runs[i - 1])))
            __builtin_trap();
        if (line.runs[i].link && line.runs[i].link->scheme() != QLatin1String("https")
            && line.runs[i].link->scheme() != QLatin1String("http"))
            __builtin_trap();
    }
    return 0;
}
