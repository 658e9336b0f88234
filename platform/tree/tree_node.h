#pragma once
// A node of a tree, as callers hold it: a handle that the tree model resolves.
// A handle never dangles: once its node is removed every use of it is refused
// with TreeError::NoSuchNode, and a new node never takes an old node's handle.

#include <QtGlobal>
#include <stdexcept>

namespace kz::tree {

class Node
{
public:
    // The null node: "none".
    Node() = default;

    bool isNull() const { return m_id == 0; }
    explicit operator bool() const { return m_id != 0; }
    friend bool operator==(Node a, Node b) { return a.m_id == b.m_id; }

    // The handle as a number, and back (for item views that store a number per item).
    quint64 id() const { return m_id; }
    static Node fromId(quint64 id)
    {
        Node node;
        node.m_id = id;
        return node;
    }

private:
    quint64 m_id = 0;
};

// The one error of the tree layer.
class TreeError : public std::runtime_error
{
public:
    enum Kind {
        DuplicateKey,  // another node has that key
        NoSuchNode,    // no node of that key or index, a removed node, or a missing relative
        InvalidParent, // a node cannot become a child of itself or of its own descendant
    };

    explicit TreeError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace kz::tree
