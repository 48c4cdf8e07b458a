// The kernels every processor runs: a byte at a time.
#include "searchkit/kernel_steps.h"
#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

const Kernels kPortableKernels = {
    {{FindByByte, FindByByte, FindByByte}, {FindByByte, FindByByte, FindByByte}},
    {{MarkWindows<FindByByte>, MarkWindows<FindByByte>, MarkWindows<FindByByte>},
     {MarkWindows<FindByByte>, MarkWindows<FindByByte>, MarkWindows<FindByByte>}}};

}  // namespace fleetscan::searchkit
