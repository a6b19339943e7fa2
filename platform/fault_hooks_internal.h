// What the two platform implementations ask of the fault hooks. Private to platform/.
#pragma once

namespace platform::internal {

bool TextStorageRequestMustFail();
void CountTextStorageResult(bool made);
void CountTextStorageRelease();
bool TakeTlsFailure();
bool TakeGlobalAllocFailure();
bool TakeCounterOpenFailure();

} // namespace platform::internal
