#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace zvr_platform {

t_background_priority make_background_thread(const char* name) {
  char short_name[16] = {};
  std::strncpy(short_name, name, sizeof short_name - 1);
  pthread_setname_np(pthread_self(), short_name);

  const sched_param param{};  // the idle class takes priority 0
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return t_background_priority::idle_policy;
  // Linux keeps nice values per thread: the thread id names this one alone.
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  if (::setpriority(PRIO_PROCESS, tid, 19) == 0) return t_background_priority::lowest_nice;
  return t_background_priority::unchanged;
}

}  // namespace zvr_platform
