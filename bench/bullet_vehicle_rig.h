#pragma once

// Bullet's own ray-cast vehicle on a flat ground: a 3 t box chassis on four wheels, the figure
// our vehicle step is held against.
#include <btBulletDynamicsCommon.h>

#include <memory>

namespace fp {

struct BulletVehicleRig {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btStaticPlaneShape ground_shape{btVector3(0, 1, 0), 0};
  btCollisionObject ground;
  btBoxShape chassis_shape{btVector3(1.2f, 0.5f, 2.5f)};
  std::unique_ptr<btRigidBody> chassis;
  std::unique_ptr<btDefaultMotionState> motion;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;

  BulletVehicleRig() {
    world.setGravity(btVector3(0, -9.81f, 0));
    ground.setCollisionShape(&ground_shape);
    world.addCollisionObject(&ground);
    const btScalar mass = 3000;
    btVector3 inertia;
    chassis_shape.calculateLocalInertia(mass, inertia);
    btTransform start;
    start.setIdentity();
    start.setOrigin(btVector3(0, 1.2f, 0));
    motion = std::make_unique<btDefaultMotionState>(start);
    chassis = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, motion.get(), &chassis_shape, inertia));
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    world.addAction(vehicle.get());
    const btVector3 down(0, -1, 0), axle(-1, 0, 0);
    for (int i = 0; i < 4; ++i) {
      const btVector3 at(i % 2 ? 1.1f : -1.1f, -0.2f, i < 2 ? 1.6f : -1.6f);
      vehicle->addWheel(at, down, axle, 0.4f, 0.6f, tuning, i < 2);
    }
  }
  ~BulletVehicleRig() {
    world.removeAction(vehicle.get());
    world.removeRigidBody(chassis.get());
    world.removeCollisionObject(&ground);
  }
};

// Mean CPU time of this thread for one 0.02 s step of a settled rig under engine force, s.
double BulletVehicleStepSeconds(int steps);
// This thread's CPU time, s: steadier than the wall clock on a shared machine.
double ThreadCpuSeconds();

}  // namespace fp
