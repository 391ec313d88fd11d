/*
 * Provides one shared context, built during the first GetInstance call.
 */
#include "Common/ConvertContext.h"

CConvertContext* CConvertContext::GetInstance() {
  static CConvertContext instance;
  return &instance;
}
