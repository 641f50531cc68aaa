#include "DocumentId.h"

#include <QRandomGenerator>

namespace docdb::model {

QString generateDocumentId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr quint32 size = sizeof(alphabet) - 1; // 62
    // Bytes at or above the largest multiple of 62 are dropped so every
    // character is equally likely.
    constexpr quint32 limit = 256 - 256 % size;
    QString id;
    id.reserve(20);
    QRandomGenerator *source = QRandomGenerator::system();
    while (id.size() < 20) {
        const quint32 byte = source->generate() & 0xff;
        if (byte < limit)
            id.append(QLatin1Char(alphabet[byte % size]));
    }
    return id;
}

} // namespace docdb::model
