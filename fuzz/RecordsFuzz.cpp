// Any document as the database sends it (a google.firestore.v1.Document in its
// wire form), decoded into every record the app reads.
#include "AgentMessage.h"
#include "Checkin.h"
#include "KeyResult.h"
#include "MTask.h"
#include "MirvonDraft.h"
#include "Org.h"

#include <remote/Serializer.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    google::firestore::v1::Document document;
    if (!document.ParseFromArray(data, int(size)))
        return -1; // not a document: keep it out of the corpus
    static const docdb::remote::Serializer serializer(QStringLiteral("projects/p/databases/(default)/documents"));
    (void)serializer.decodeDocument(document);
    const docdb::Map fields = serializer.decodeFields(document.fields());
    const QString id = serializer.pathFromName(document.name()).section(QLatin1Char('/'), -1);

    // Every value goes back to the wire and returns the same.
    for (const docdb::Value &value : fields) {
        google::firestore::v1::Value proto;
        if (!serializer.encodeValue(value, &proto) && serializer.decodeValue(proto) != value)
            __builtin_trap();
    }

    if (const auto task = MTask::fromDocument(id, fields)) {
        (void)MTask::bucket(*task, QStringLiteral("2026-03-18"));
        (void)MTask::subtasksData(*task);
        (void)MTask::nextOccurrence(task->repeatRule, task->dueDate, QStringLiteral("2026-03-18"));
    }
    if (const auto message = AgentMessage::fromDocument(id, fields)) {
        (void)message->pendingProposals();
        (void)message->ageText(QDateTime(QDate(2026, 3, 18), QTime(14, 0)));
    }
    (void)Org::fromDocument(id, fields);
    (void)KeyResult::fromDocument(id, fields, QStringLiteral("o1"), QStringLiteral("Grow"), QStringLiteral("eng"));
    (void)Checkin::fromDocument(fields);
    (void)MirvonDraft::fromDocument(fields, QStringLiteral("2026-03-18"));
    return 0;
}
