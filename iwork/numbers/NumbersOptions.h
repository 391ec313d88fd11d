// The Numbers writer's option record.
#pragma once

// Every switch starts out true, so a default-constructed record has all of them on.
struct NumbersConvertOption {
  bool m_bIsConvertTable = true;
  bool m_bIsConvertText = true;
  bool m_bIsConvertGrapAndImage = true;
  bool m_bIsConvertOnePageInOneSheet = true;
  bool m_bIsFormatTxtToNumber = true;
  bool m_bIsFormatTabelCellSpaces = true;
};
