#pragma once

#include "MTask.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>

#include <algorithm>
#include <compare>
#include <initializer_list>
#include <iterator>
#include <utility>

// A list of tasks where every list holding a task shares that one task:
// copying a list, or putting a task of one list into another, copies a
// pointer, never a task. A task is never changed once it is in a list; a list
// changes by holding another task in its place. So a task read through any
// list is whole, whatever the other lists take in meanwhile, and stays at its
// address for as long as some list holds it.
//
// Read as a QList<MTask> is: indexing and iteration give `const MTask &`.
class TaskList
{
public:
    // One shared task.
    class Ref
    {
    public:
        Ref() = default;
        explicit Ref(MTask task) : d_(new Node(std::move(task))) {}

        const MTask &operator*() const { return d_->task; }
        const MTask *operator->() const { return &d_->task; }
        const MTask *get() const { return d_ ? &d_->task : nullptr; }
        explicit operator bool() const { return bool(d_); }

    private:
        struct Node : QSharedData
        {
            explicit Node(MTask value) : task(std::move(value)) {}
            const MTask task;
        };
        QExplicitlySharedDataPointer<const Node> d_;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = MTask;
        using difference_type = qsizetype;
        using pointer = const MTask *;
        using reference = const MTask &;

        const_iterator() = default;
        explicit const_iterator(const Ref *at) : at_(at) {}

        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }

        const_iterator &operator++() { ++at_; return *this; }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator &operator--() { --at_; return *this; }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator &operator+=(difference_type n) { at_ += n; return *this; }
        const_iterator &operator-=(difference_type n) { at_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
        friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
        friend std::strong_ordering operator<=>(const_iterator a, const_iterator b)
        {
            return std::compare_three_way()(a.at_, b.at_);
        }

    private:
        const Ref *at_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = MTask;
    using size_type = qsizetype;
    using const_reference = const MTask &;

    TaskList() = default;
    explicit TaskList(QList<Ref> refs) : refs_(std::move(refs)) {}
    // A list of tasks of its own (tests and samples build them so).
    TaskList(const QList<MTask> &tasks)
    {
        refs_.reserve(tasks.size());
        for (const MTask &task : tasks)
            refs_.append(Ref(task));
    }
    TaskList(std::initializer_list<MTask> tasks) : TaskList(QList<MTask>(tasks)) {}

    qsizetype size() const { return refs_.size(); }
    qsizetype count() const { return refs_.size(); }
    bool isEmpty() const { return refs_.isEmpty(); }
    bool empty() const { return refs_.isEmpty(); }

    const MTask &at(qsizetype i) const { return *refs_.at(i); }
    const MTask &operator[](qsizetype i) const { return *refs_.at(i); }
    const MTask &first() const { return *refs_.first(); }
    const MTask &last() const { return *refs_.last(); }
    const MTask &constFirst() const { return *refs_.constFirst(); }
    const MTask &constLast() const { return *refs_.constLast(); }
    // A copy of the task at i, or a blank task past the end.
    MTask value(qsizetype i) const { return i >= 0 && i < refs_.size() ? at(i) : MTask(); }

    const_iterator begin() const { return const_iterator(refs_.constData()); }
    const_iterator end() const { return const_iterator(refs_.constData() + refs_.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    // The shared tasks themselves: what lists made of this one hold.
    const QList<Ref> &refs() const { return refs_; }
    QList<Ref> &refs() { return refs_; }
    const Ref &ref(qsizetype i) const { return refs_.at(i); }
    // Where the list's pointers are: two lists with the same are one list.
    const Ref *constData() const { return refs_.constData(); }

    void reserve(qsizetype size) { refs_.reserve(size); }
    void append(MTask task) { refs_.append(Ref(std::move(task))); }
    void append(Ref task) { refs_.append(std::move(task)); }
    bool isDetached() const { return refs_.isDetached(); }
    void detach() { refs_.detach(); }

    // The tasks of both, shared.
    friend TaskList operator+(const TaskList &a, const TaskList &b) { return TaskList(a.refs_ + b.refs_); }

    // Equal tasks in the same order, as MTask compares them.
    friend bool operator==(const TaskList &a, const TaskList &b)
    {
        return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
    }

private:
    QList<Ref> refs_;
};

// A pointer to a shared counted task: moved in memory as a plain pointer.
Q_DECLARE_TYPEINFO(TaskList::Ref, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TaskList, Q_RELOCATABLE_TYPE);
