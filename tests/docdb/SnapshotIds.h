#pragma once

#include <QuerySnapshot.h>

#include <QStringList>

// The ids of a snapshot's documents, in its order.
inline QStringList ids(const docdb::QuerySnapshot &snapshot)
{
    QStringList list;
    for (const docdb::DocumentSnapshot &doc : snapshot.documents)
        list << doc.id;
    return list;
}
