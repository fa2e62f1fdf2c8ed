#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <functional>
#include <memory>

namespace quillora::state {

class ProviderScope;

// Whether a provider's value goes once nothing watches or listens to it any more.
enum class Lifetime { autoDispose, keepAlive };
inline constexpr Lifetime autoDispose = Lifetime::autoDispose;
inline constexpr Lifetime keepAlive = Lifetime::keepAlive;

namespace detail {

class NodeBase;
struct Key;

// What a provider is, shared by every handle to it: its identity and how it makes its node.
class DefinitionBase {
public:
    explicit DefinitionBase(Lifetime lifetime)
        : lifetime(lifetime)
    {
    }
    virtual ~DefinitionBase() = default;
    virtual std::shared_ptr<NodeBase> makeNode(ProviderScope& scope, const Key& key) const = 0;

    const Lifetime lifetime;
};

// The argument of a family member, hashed and compared without knowing its type.
class ArgBase {
public:
    virtual ~ArgBase() = default;
    virtual std::size_t hash() const = 0;
    // Only called for arguments of the same family, so of the same type.
    virtual bool equals(const ArgBase& other) const = 0;
};

template <typename Arg> std::size_t hashOf(const Arg& value)
{
    if constexpr (requires { qHash(value, std::size_t {}); })
        return qHash(value, std::size_t {});
    else
        return std::hash<Arg> {}(value);
}

template <typename Arg> class ArgHolder final : public ArgBase {
public:
    explicit ArgHolder(Arg argument)
        : value(std::move(argument))
    {
    }
    std::size_t hash() const override { return hashOf(value); }
    bool equals(const ArgBase& other) const override { return value == static_cast<const ArgHolder&>(other).value; }

    const Arg value;
};

// Which value of which provider: the definition, plus the argument for a family member. A key without
// an argument on a family stands for the whole family (in overrides).
struct Key {
    Key() = default;
    Key(const DefinitionBase* definition, std::shared_ptr<const ArgBase> argument)
        : definition(definition)
        , argument(std::move(argument))
        , hash(std::hash<const void*> {}(definition)
              ^ (this->argument ? this->argument->hash() * 0x9e3779b97f4a7c15u : 0))
    {
    }

    Key familyKey() const { return Key(definition, nullptr); }

    friend bool operator==(const Key& a, const Key& b)
    {
        return a.definition == b.definition
            && (a.argument == b.argument || (a.argument && b.argument && a.argument->equals(*b.argument)));
    }

    const DefinitionBase* definition = nullptr;
    std::shared_ptr<const ArgBase> argument;
    std::size_t hash = 0;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept { return key.hash; }
};

} // namespace detail
} // namespace quillora::state
