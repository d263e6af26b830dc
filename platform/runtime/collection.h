#pragma once
// Collection: ordered, 1-based, each item with an optional unique text key compared without
// regard to case. Lookups by key and by position are constant time. Missing key: error 5;
// position out of range: error 9; duplicate key: error 457.
//
// BasicCollection<T> holds items of one type (the model's typed collections);
// Collection holds variants, as the old runtime's collection does.

#include "runtime/error.h"
#include "runtime/variant.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

// A key as the hash index holds it: the text as given and its hash, both without regard to case
// (code point by code point), so that a look-up makes no case-folded copy and the index never
// hashes a key twice.
struct CollectionKey {
    CollectionKey() = default;
    explicit CollectionKey(const QString& t) : text(t), hash(foldedHash(t)) {}
    QString text;
    size_t hash = 0;
    bool operator==(const CollectionKey& other) const {
        return hash == other.hash && text.compare(other.text, Qt::CaseInsensitive) == 0;
    }
    static size_t foldedHash(const QString& text) noexcept {
        size_t h = 0x9e3779b97f4a7c15ULL;
        const QChar* p = text.constData();
        const QChar* const end = p + text.size();
        while (p < end) {
            char32_t c = p->unicode();
            if (p->isHighSurrogate() && p + 1 < end && (p + 1)->isLowSurrogate()) {
                c = QChar::surrogateToUcs4(*p, *(p + 1));
                ++p;
            }
            ++p;
            c = c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : QChar::toCaseFolded(c);
            h = (h ^ c) * 0x100000001b3ULL;
        }
        return h;
    }
};
inline size_t qHash(const CollectionKey& key, size_t seed = 0) noexcept { return key.hash ^ seed; }

template <class T>
class BasicCollection {
    struct Node;  // defined below; declared first for the iterator

public:
    BasicCollection() = default;
    BasicCollection(const BasicCollection& other) { *this = other; }
    BasicCollection& operator=(const BasicCollection& other) {
        if (this == &other) return *this;
        clear();
        for (const auto& n : other.nodes_) add(n->value, n->key);
        return *this;
    }
    BasicCollection(BasicCollection&&) noexcept = default;
    BasicCollection& operator=(BasicCollection&&) noexcept = default;

    int count() const { return static_cast<int>(nodes_.size()); }
    bool isEmpty() const { return nodes_.empty(); }

    // Add at the end, or before / after a 1-based position. A null key adds an unkeyed item.
    void add(const T& item, const QString& key = QString(), std::optional<int> before = std::nullopt,
             std::optional<int> after = std::nullopt) {
        int at = count();  // 0-based insertion index
        if (before && after) raiseError(err::InvalidProcedureCall);
        if (before) {
            if (*before < 1 || *before > count()) raiseError(err::SubscriptOutOfRange);
            at = *before - 1;
        } else if (after) {
            if (*after < 1 || *after > count()) raiseError(err::SubscriptOutOfRange);
            at = *after;
        }
        CollectionKey folded;
        if (!key.isNull()) {
            folded = CollectionKey{key};
            if (index_.contains(folded)) raiseError(err::DuplicateKey);
        }
        auto node = std::make_unique<Node>(Node{item, key, folded});
        Node* raw = node.get();
        nodes_.insert(nodes_.begin() + at, std::move(node));
        if (!key.isNull()) index_.insert(folded, raw);
    }

    const T& item(int position) const { return nodes_[checked(position)]->value; }
    T& item(int position) { return nodes_[checked(position)]->value; }
    const T& item(const QString& key) const { return nodeByKey(key)->value; }
    T& item(const QString& key) { return nodeByKey(key)->value; }
    // An index-or-key argument: text is a key, a number a position (rounded as the old runtime
    // rounds); anything else is error 13.
    const T& item(const Variant& indexOrKey) const {
        return indexOrKey.isString() ? item(indexOrKey.toString()) : item(static_cast<int>(positionOf(indexOrKey)));
    }
    T& item(const Variant& indexOrKey) {
        return indexOrKey.isString() ? item(indexOrKey.toString()) : item(static_cast<int>(positionOf(indexOrKey)));
    }
    // Overloads for literals, which would otherwise be ambiguous with the Variant form.
    const T& item(const char* key) const { return item(QString::fromUtf8(key)); }
    T& item(const char* key) { return item(QString::fromUtf8(key)); }

    // The item for a key, or nullptr: for callers that test before use.
    const T* find(const QString& key) const {
        auto it = index_.constFind(CollectionKey{key});
        return it == index_.constEnd() ? nullptr : &(*it)->value;
    }
    T* find(const QString& key) {
        auto it = index_.find(CollectionKey{key});
        return it == index_.end() ? nullptr : &(*it)->value;
    }
    bool contains(const QString& key) const { return index_.contains(CollectionKey{key}); }

    // The 1-based position of a key, or 0 when missing. Linear in the position.
    int indexOf(const QString& key) const {
        auto it = index_.constFind(CollectionKey{key});
        if (it == index_.constEnd()) return 0;
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].get() == *it) return static_cast<int>(i) + 1;
        return 0;
    }
    // The key an item was added with (null for an unkeyed item).
    QString keyAt(int position) const { return nodes_[checked(position)]->key; }

    // Files the item held under oldKey under newKey; it keeps its position. Missing oldKey: error 5;
    // newKey held by another item: error 457, and nothing changes.
    void rekey(const QString& oldKey, const QString& newKey) {
        auto it = index_.find(CollectionKey{oldKey});
        if (it == index_.end()) raiseError(err::InvalidProcedureCall);
        Node* node = *it;
        CollectionKey folded{newKey};
        auto other = index_.constFind(folded);
        if (other != index_.constEnd() && *other != node) raiseError(err::DuplicateKey);
        index_.erase(it);
        node->key = newKey;
        node->folded = folded;
        index_.insert(folded, node);
    }

    void remove(int position) {
        const int i = checked(position);
        if (!nodes_[i]->key.isNull()) index_.remove(nodes_[i]->folded);
        nodes_.erase(nodes_.begin() + i);
    }
    void remove(const QString& key) {
        const int p = indexOf(key);
        if (p == 0) raiseError(err::InvalidProcedureCall);
        remove(p);
    }
    void remove(const Variant& indexOrKey) {
        if (indexOrKey.isString()) remove(indexOrKey.toString());
        else remove(static_cast<int>(positionOf(indexOrKey)));
    }
    void remove(const char* key) { remove(QString::fromUtf8(key)); }
    void clear() {
        index_.clear();
        nodes_.clear();
    }

    class const_iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<typename BasicCollection::Node>>::const_iterator;
        explicit const_iterator(Inner it) : it_(it) {}
        const T& operator*() const { return (*it_)->value; }
        const T* operator->() const { return &(*it_)->value; }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }

    private:
        Inner it_;
    };
    const_iterator begin() const { return const_iterator(nodes_.begin()); }
    const_iterator end() const { return const_iterator(nodes_.end()); }

private:
    struct Node {
        T value;
        QString key;
        CollectionKey folded;
    };
    static int32_t positionOf(const Variant& v) {
        if (!v.isNumber() && !v.isBool()) raiseError(v.isNull() ? err::InvalidUseOfNull : err::TypeMismatch);
        return v.toInt32();
    }
    int checked(int position) const {
        if (position < 1 || position > count()) raiseError(err::SubscriptOutOfRange);
        return position - 1;
    }
    Node* nodeByKey(const QString& key) const {
        auto it = index_.constFind(CollectionKey{key});
        if (it == index_.constEnd()) raiseError(err::InvalidProcedureCall);
        return *it;
    }

    std::vector<std::unique_ptr<Node>> nodes_;
    QHash<CollectionKey, Node*> index_;
};

using Collection = BasicCollection<Variant>;

// A collection as an object, so that it can travel in a Variant (the old runtime's Collection is an
// object): what late-bound members that take or give a Collection use.
class CollectionObject : public Object {
public:
    Collection items;
};
using CollectionObjectRef = std::shared_ptr<CollectionObject>;

}  // namespace vt
