#pragma once
// What the print commands read of the windows around them: the current express template, an
// order row's waybill columns.
#include <string>

#include "printing/domain/PrintRules.h"

class TDataSet;

namespace qlk::printing {

// The current row of the express-template list; empty values when the list is closed or empty.
ExpressTemplate CurrentExpressTemplate();

OrderWaybill OrderWaybillOf(TDataSet& row);

// A column read as a whole number, as the print rules count parcels: empty or no number reads 0.
int WholeNumber(TDataSet& row, const char* column);

// The ticked orders under the order list's current condition.
int TickedOrderCount();

}  // namespace qlk::printing
