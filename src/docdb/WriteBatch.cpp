/*
 * Collects mutations in call order and binds the batch to the first document's engine. commit()
 * hands the list to commitWrites, or fails with the stored refusal once a document of another
 * engine was added.
 */
#include "WriteBatch.h"

#include "DocumentReference.h"
#include "core/CommitWrites.h"

namespace docdb {

namespace {
// Wraps a ready error in a task, so commit() keeps a single return type.
QCoro::Task<Status> refusedWith(Error error)
{
    co_return error;
}
}

void WriteBatch::add(const DocumentReference &document, model::Mutation::Kind kind, const Map &data)
{
    // The first write picks the engine. Only the first mismatch is recorded, and that mutation is
    // still appended.
    if (!m_engine)
        m_engine = document.m_engine;
    else if (document.m_engine != m_engine && !m_refused)
        m_refused = Error{Error::InvalidArgument, QStringLiteral("A batch writes to one database only.")};
    m_mutations.append({document.path(), kind, data});
}

WriteBatch &WriteBatch::set(const DocumentReference &document, const Map &data, SetOptions options)
{
    add(document, options.merge ? model::Mutation::Kind::Merge : model::Mutation::Kind::Set, data);
    return *this;
}

WriteBatch &WriteBatch::update(const DocumentReference &document, const Map &fields)
{
    add(document, model::Mutation::Kind::Update, fields);
    return *this;
}

WriteBatch &WriteBatch::remove(const DocumentReference &document)
{
    add(document, model::Mutation::Kind::Delete, {});
    return *this;
}

WriteBatch &WriteBatch::create(const DocumentReference &document, const Map &data)
{
    add(document, model::Mutation::Kind::Create, data);
    return *this;
}

QCoro::Task<Status> WriteBatch::commit() const
{
    // A refused batch sends nothing, not even its writes to the matching engine.
    if (m_refused)
        return refusedWith(*m_refused);
    // An empty batch has no engine, but commitWrites returns success before using it.
    return core::commitWrites(m_engine, m_mutations);
}

} // namespace docdb
