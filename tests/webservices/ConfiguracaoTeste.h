// What the configuration tests share: a component as the tree sees it, and
// a private root folder for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "webservices/PKITeste.h"
#include "webservices/configuration/VIZuDFeConfiguracoes.h"

namespace vizu::teste {

// The owning component: its facade receives the forwarded settings.
struct TDonoTeste : IVIZuDFeDonoConfiguracoes {
  TDFeSSL ssl;
  std::string modelo = "NFCe";
  TDFeSSL& SSL() override { return ssl; }
  std::string GetNomeModeloDFe() const override { return modelo; }
};

// $VIZU_ROOT_DIR points below a new temporary folder; the clock is the
// system's again afterwards.
class TesteComRaiz : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta = PastaTemporaria();
    ::setenv("VIZU_ROOT_DIR", (pasta + "/raiz").c_str(), 1);
  }
  void TearDown() override {
    DefinirRelogio({});
    ::unsetenv("VIZU_ROOT_DIR");
    std::filesystem::remove_all(pasta);
  }

  std::string pasta;
};

}  // namespace vizu::teste
