// The simulated equipment: a QBX-316 switch unit with two MXU-740 terminals,
// or one MXU-740 (placeholder until the simulator is built).
#pragma once

namespace lk70sim {
class Model {
 public:
  Model() = default;
};
}  // namespace lk70sim
