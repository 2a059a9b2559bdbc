// A weighted coin on the engine's shared random generator.
#pragma once

namespace sc {

class RandomExtended {
public:
    /// True with probability min(chance, 1) / 0.99 for chances up to 0.99, always for 1 and
    /// above, never for 0 and below: one draw in [0, 0.99], true when below the clamped chance.
    static bool Bool(float chance);
};

} // namespace sc
