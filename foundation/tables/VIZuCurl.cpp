// libcurl ownership helpers shared by the HTTP and SMTP clients.
#include "foundation/tables/VIZuCurl.h"

#include <mutex>

namespace vizu::curl {

void GarantirGlobal() {
  static std::once_flag flag;
  std::call_once(flag, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void Acrescentar(SlistPtr& lista, const std::string& texto) {
  curl_slist* nova = curl_slist_append(lista.get(), texto.c_str());
  if (nova != nullptr) {
    (void)lista.release();
    lista.reset(nova);
  }
}

}  // namespace vizu::curl
