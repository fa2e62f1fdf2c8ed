/*
 * Hands a subscription to a QObject parented to the watching object.
 */
#include "core/state/watch.h"

namespace quillora::state {

Watch::Watch(QObject* owner, Subscription subscription)
    : QObject(owner)
    , m_subscription(std::move(subscription))
{
}

} // namespace quillora::state
