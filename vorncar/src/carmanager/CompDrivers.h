#pragma once
// The computer driver a new computer car gets: a tram driver for a tram,
// the city driver otherwise. Null leaves the car without a driver.
class VornBaseCompDriver;
class VornCarModel;

VornBaseCompDriver* createCompDriver(VornCarModel* model, int carType);
