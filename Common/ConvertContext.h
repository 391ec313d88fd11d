// The process-wide record through which the Word, PowerPoint and spreadsheet writers publish the
// text-measuring callback and the Word layout option to code that has no writer object at hand.
//
// Not synchronised: a writer's start step sets the fields and its page steps read them, all on the
// thread of the one conversion job that may run at a time.
#pragma once

#include "Common/MeasureFuncs.h"

class CConvertContext {
 public:
  // The process's instance, created zeroed on the first call; it lives until the process ends.
  static CConvertContext* GetInstance();

  CConvertContext(const CConvertContext&) = delete;
  CConvertContext& operator=(const CConvertContext&) = delete;

  int m_nWordOption = 0;       // the Word writer's layout option; 2 writes every run in black
  GetWidthFunc pcal = nullptr;  // the text-measuring callback

 private:
  CConvertContext() = default;
};
