#pragma once
// Allocators of the smallest free id for new card groups, departments and
// local-information categories. Each keeps "id=name" entries of the ids in use.
#include <QString>
#include <QHash>
#include <QStringList>

class TGroupIndex {
public:
    TGroupIndex() = default;
    ~TGroupIndex() = default;

    // Sets the name held by an id; an empty name removes the entry.
    void SetIndex(const QString& id, const QString& name);
    void DelIndex(const QString& id);
    void Clear();
    // The name held by an id, or the empty text.
    QString NameOf(const QString& id) const;
    int Count() const { return static_cast<int>(order_.size()); }
    // The entries as "id=name", in the order they were first set.
    QStringList Entries() const;

    // Allocates the smallest free id and marks it used with a placeholder
    // name; the empty text when none is free.
    virtual QString GetNewIndex() = 0;

protected:
    // Searches ids 0..last for a free one.
    QString allocate(const QString& prefix, long long last);

private:
    QStringList order_;
    QHash<QString, QString> names_;
};

class TCardGroupIndex : public virtual TGroupIndex {
public:
    QString GetNewIndex() override;
};

class TDepIndex : public virtual TGroupIndex {
public:
    QString GetNewIndex() override;
};

class TResGroupIndex : public virtual TGroupIndex {
public:
    QString GetNewIndex() override;
};
