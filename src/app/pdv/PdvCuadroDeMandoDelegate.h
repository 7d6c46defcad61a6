// The links of a dashboard's bar, through which it sends the user to another section of its opener (the
// point-of-sale container, the distributor detail, the action detail), and the dashboards that take one.
//
// Threads: main thread only.
#pragma once

#include "app/shell/WebScreens.h"

namespace app {

class PdvCuadroDeMandoDelegate : public CuadroDeMandoDelegate {
  public:
    virtual void metodoDelegadoAAEE() = 0;
    virtual void metodoDelegadoCommTerms() = 0;
    virtual void metodoDelegadoCommTermsMain() = 0;
    virtual void metodoDelegadoActividades() = 0;
    virtual void metodoDelegadoInfGeneral() = 0;
    virtual void metodoDelegadoDistribuidor() = 0;
    virtual void metodoDelegadoInformacionVentas() = 0;
    virtual void metodoDelegadoInstalacionesBarril() = 0;
    virtual void metodoDelegadoInstalaciones() = 0;
    virtual void metodoDelegadoCondiciones() = 0;
    virtual void metodoDelegadoDistribuidorMarca() = 0;
};

// A dashboard screen that takes its opener as link delegate.
class PdvDashboardScreen {
  public:
    virtual ~PdvDashboardScreen() = default;
    virtual void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) = 0;
};

}  // namespace app
