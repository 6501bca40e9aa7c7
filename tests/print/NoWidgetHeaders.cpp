#include "print/PortDevices.h"
#include "print/PortSettings.h"
#include "print/PortTest.h"
#include "print/PrinterStatus.h"
#include "print/PrnConfig.h"
#include "print/TClassPrinter.h"
#include "print/TDescriptorOutput.h"
#include "print/TDeviceOutput.h"
#include "print/TDirectMode.h"
#include "print/TDirectOutput.h"
#include "print/TFileOutput.h"
#include "print/TMemoModel.h"
#include "print/TMemoPrint.h"
#include "print/TMemoViewer.h"
#include "print/TNetworkOutput.h"
#include "print/TPrintFontSize.h"
#include "print/TPrintInterrupted.h"
#include "print/TPrintUnconfirmed.h"
#include "print/TPrinterMode.h"
#include "print/TPrinterPort.h"
#include "print/TPrinterSetup.h"
#include "print/TPrnDialogoResult.h"
#include "print/TStatusRequests.h"

#ifdef QTWIDGETSGLOBAL_H
#error "a header of fichas_print includes a Qt Widgets header"
#endif
#ifdef QT_WIDGETS_LIB
#error "fichas_print hands the Qt Widgets library to its users"
#endif
#if __has_include(<QWidget>)
#error "fichas_print puts the Qt Widgets headers on its users' include path"
#endif
