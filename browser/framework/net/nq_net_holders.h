// Stack holders of one header list or one multipart block: the held reference is dropped when
// the holder goes, also when an exception passes.
#pragma once

#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/framework/core/nq_exceptions.h"

struct NqMID;
using MimeHeaderList = NqMID; // a header list (browser/engine/framework/mime/mime_headers.h)

class NqMimeHeaderHolder : public NqStackCleanup {
  public:
    explicit NqMimeHeaderHolder(MimeHeaderList* list = nullptr) : fList(list) {}
    ~NqMimeHeaderHolder() override;
    MimeHeaderList* get() const { return fList; }
    void release();                       // drops the held list
    void replace(MimeHeaderList* list);   // drops the held list, holds the caller's reference
    void replaceRef(MimeHeaderList* list); // the same with a new reference
    MimeHeaderList* take();               // the caller's now; the holder is empty

  private:
    MimeHeaderList* fList;
};

class NqMimeMultipartHolder : public NqStackCleanup {
  public:
    explicit NqMimeMultipartHolder(MimeMultipart* multipart = nullptr) : fMultipart(multipart) {}
    ~NqMimeMultipartHolder() override;
    MimeMultipart* get() const { return fMultipart; }
    void release();
    void replace(MimeMultipart* multipart);
    void replaceRef(MimeMultipart* multipart);
    MimeMultipart* take();

  private:
    MimeMultipart* fMultipart;
};
