#pragma once
#include <cstdint>
#include <deque>
#include <set>

// Keyboard events and the canvas's raw mouse events skip the widget tree's
// picking: they go to whoever has asked for them. Per event type T there is
// one queue of receivers (the most recent request at the front, the first to
// be asked) and one set of permanent receivers that get every event.
// Instantiated for wxMouseEvent and zvr_wxkeyevent only. Main thread only.

template <class T>
class zvr_eventreceiver {
 public:
  virtual ~zvr_eventreceiver() = default;
};

template <class T>
class zvr_mutual_exclusive_eventreceiver : public zvr_eventreceiver<T> {
 public:
  using receiver_pointer = zvr_mutual_exclusive_eventreceiver*;

  zvr_mutual_exclusive_eventreceiver();
  // Leaves the queue (every entry) and the permanent set.
  ~zvr_mutual_exclusive_eventreceiver() override;
  zvr_mutual_exclusive_eventreceiver(const zvr_mutual_exclusive_eventreceiver&) = delete;
  zvr_mutual_exclusive_eventreceiver& operator=(const zvr_mutual_exclusive_eventreceiver&) = delete;

  // Handles one event (a copy of its own); non-zero lets the event go on to
  // the next receiver of the queue, 0 consumes it.
  virtual int32_t receive(T& event) = 0;

  // To the front of the queue, unless it stands there already (an entry
  // further back stays).
  void mutual_receiver_register_for_receiving();
  // Removes every entry of this receiver, keeping the order of the others.
  void mutual_receiver_unregister();
  void mutual_receiver_register_for_receiving_permanent();

  // Permanent receivers first (in address order; their errors reach the
  // caller), then the queue from the front until a receiver returns 0. A
  // queue receiver that throws is dropped from the queue and the event stops.
  static void dispatch(const T& event);

  static bool is_front_receiver(const zvr_mutual_exclusive_eventreceiver* receiver);
  static std::deque<receiver_pointer>& receiver_queue();
  static std::set<receiver_pointer>& permanent_receiver();
};

class wxMouseEvent;
class zvr_wxkeyevent;
extern template class zvr_mutual_exclusive_eventreceiver<wxMouseEvent>;
extern template class zvr_mutual_exclusive_eventreceiver<zvr_wxkeyevent>;
