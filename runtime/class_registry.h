// Installs every class's header initialiser and the factories the runtime
// reaches through registration points (String texts, trace texts). Called
// by Application::init before anything is created.
#pragma once

void registerClasses();
