#pragma once
// The documents of a print task as a component draws them: per parcel the waybill's number,
// recipient, sender and routing (from the encrypted print data or the plain form) and the lines
// of its custom area, drawn on waybill pages, into PDF files or preview pictures.
#include <QByteArray>
#include <QJsonObject>

#include <string>
#include <vector>

#include "PrintDataCodec.h"

class QPainter;
class QRectF;

namespace printstub {

struct DrawnParcel {
    WaybillData waybill;
    bool readable = true;  // false: print data this component cannot read
    std::vector<std::string> customLines;
};

struct DrawnDocument {
    std::string documentId;
    std::vector<DrawnParcel> parcels;
};

// The documents of a task object (its "documents" array).
std::vector<DrawnDocument> ReadDocuments(const QJsonObject& task);

// One parcel on a waybill page of `page`'s size (device units).
void DrawParcel(QPainter& painter, const QRectF& page, const DrawnParcel& parcel);

// The document as a PDF, one 100 x 180 mm page per parcel; false when the file cannot be written.
bool WriteDocumentPdf(const std::string& file, const DrawnDocument& document);

// The document's first parcel as a PNG picture.
QByteArray PreviewPng(const DrawnDocument& document);

}  // namespace printstub
