#pragma once

#include <QString>

class QApplication;

inline const QString VisualStyleName = QStringLiteral("Windows10 SlateGray");

// Applies the program's dark slate-grey look to every window. Raises AppError when the
// style cannot be loaded; the application then keeps its plain look.
void ApplyVisualStyle(QApplication& app,
                      const QString& resource = QStringLiteral(":/styles/Windows10SlateGray.qss"));
