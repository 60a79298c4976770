// libcurl handles owned the project's way, shared by the HTTP transport of
// the download tables and the SMTP client of the e-mail component: the
// one-time global initialisation and owning pointers for easy handles and
// header/recipient lists.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace vizu::curl {

// curl_global_init, once per program, before the first handle.
void GarantirGlobal();

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

// Appends a copy of the text to the list; the list is unchanged when
// libcurl runs out of memory.
void Acrescentar(SlistPtr& lista, const std::string& texto);

}  // namespace vizu::curl
