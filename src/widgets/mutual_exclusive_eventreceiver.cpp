#include "widgets/mutual_exclusive_eventreceiver.h"

#include <algorithm>
#include <vector>

#include <wx/event.h>

#include "widgets/key_event.h"

namespace {

template <class R>
bool in_queue(const std::deque<R*>& queue, const R* r) {
  return std::find(queue.begin(), queue.end(), r) != queue.end();
}

}  // namespace

template <class T>
std::deque<typename zvr_mutual_exclusive_eventreceiver<T>::receiver_pointer>&
zvr_mutual_exclusive_eventreceiver<T>::receiver_queue() {
  static std::deque<receiver_pointer> queue;
  return queue;
}

template <class T>
std::set<typename zvr_mutual_exclusive_eventreceiver<T>::receiver_pointer>&
zvr_mutual_exclusive_eventreceiver<T>::permanent_receiver() {
  static std::set<receiver_pointer> permanent;
  return permanent;
}

template <class T>
zvr_mutual_exclusive_eventreceiver<T>::zvr_mutual_exclusive_eventreceiver() {
  // Built before any receiver is complete, the lists outlive every receiver,
  // static ones included, so a destructor never finds them gone.
  receiver_queue();
  permanent_receiver();
}

template <class T>
zvr_mutual_exclusive_eventreceiver<T>::~zvr_mutual_exclusive_eventreceiver() {
  mutual_receiver_unregister();
  permanent_receiver().erase(this);
}

template <class T>
void zvr_mutual_exclusive_eventreceiver<T>::mutual_receiver_register_for_receiving() {
  std::deque<receiver_pointer>& queue = receiver_queue();
  if (!queue.empty() && queue.front() == this) return;
  queue.push_front(this);
}

template <class T>
void zvr_mutual_exclusive_eventreceiver<T>::mutual_receiver_unregister() {
  std::deque<receiver_pointer>& queue = receiver_queue();
  queue.erase(std::remove(queue.begin(), queue.end(), this), queue.end());
}

template <class T>
void zvr_mutual_exclusive_eventreceiver<T>::mutual_receiver_register_for_receiving_permanent() {
  permanent_receiver().insert(this);
}

template <class T>
bool zvr_mutual_exclusive_eventreceiver<T>::is_front_receiver(
    const zvr_mutual_exclusive_eventreceiver* receiver) {
  const std::deque<receiver_pointer>& queue = receiver_queue();
  return !queue.empty() && queue.front() == receiver;
}

template <class T>
void zvr_mutual_exclusive_eventreceiver<T>::dispatch(const T& event) {
  // Both walks go over the lists as they were when the event came; a receiver
  // that has left (or been destroyed) meanwhile is skipped, so receivers may
  // register and unregister from inside receive.
  const std::vector<receiver_pointer> permanent(permanent_receiver().begin(),
                                                permanent_receiver().end());
  for (receiver_pointer r : permanent) {
    if (permanent_receiver().count(r) == 0) continue;
    T copy(event);
    r->receive(copy);
  }

  const std::vector<receiver_pointer> walk(receiver_queue().begin(), receiver_queue().end());
  for (std::size_t i = 0; i < walk.size(); ++i) {
    receiver_pointer r = walk[i];
    std::deque<receiver_pointer>& queue = receiver_queue();
    if (!in_queue(queue, r)) continue;
    int32_t result = 0;
    try {
      T copy(event);
      result = r->receive(copy);
    } catch (...) {
      // Drop the entry that was asked: the same place when the queue is
      // unchanged, else the receiver's first entry.
      std::deque<receiver_pointer>& now = receiver_queue();
      if (i < now.size() && now[i] == r)
        now.erase(now.begin() + static_cast<std::ptrdiff_t>(i));
      else if (auto at = std::find(now.begin(), now.end(), r); at != now.end())
        now.erase(at);
      return;
    }
    if (result == 0) return;
  }
}

template class zvr_mutual_exclusive_eventreceiver<wxMouseEvent>;
template class zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>;
