/*
 * Reports at run time whether the processor has BMI2. Builds other than GCC-style x86-64 always
 * answer false.
 */
#include "crypto/table_index.h"

namespace sarvel {

bool CpuHasBmi2() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

}  // namespace sarvel
