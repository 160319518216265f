/*
 * Gathers the build's company and product identifier and the host's name and version into one
 * record, then copies that record into a file's Identification set. The two steps are separate, so
 * one record can serve many files.
 */
#include "file/mxf/WriterIdentification.h"

namespace MXFUtils {
namespace {

// Build settings of whoever ships the writer.
#ifndef VEXILO_WRITER_COMPANY
#define VEXILO_WRITER_COMPANY u"Vexilo"
#endif
#ifndef VEXILO_WRITER_PRODUCT_UID
// A build that overrides this must supply a narrow string literal, unlike the company name, which
// is UTF-16.
#define VEXILO_WRITER_PRODUCT_UID "5a.3e.0c.71.94.2b.4d.8f.a6.17.c0.3b.e8.52.9d.04"
#endif

}  // namespace

WriterIdentification MakeWriterIdentification(std::u16string applicationName, std::u16string applicationVersion)
{
    WriterIdentification writer;
    writer.companyName = VEXILO_WRITER_COMPANY;
    writer.productName = std::move(applicationName);
    writer.versionString = std::move(applicationVersion);
    writer.productUID = MXF::SDK::Types::UUID(std::string(VEXILO_WRITER_PRODUCT_UID));
    return writer;
}

void SetIdentification(MXF::SDK::Metadata::Structural::Identification* identification,
                       const WriterIdentification& writer)
{
    if (!identification)
        return;
    identification->setCompanyName(writer.companyName);
    identification->setProductName(writer.productName);
    identification->setVersionString(writer.versionString);
    identification->setProductUID(writer.productUID);
}

}  // namespace MXFUtils
