/*
 * Hands the type registry the game's behaviours, along with the platform's and the prediction
 * example's component sets. One function does it all: it opens a module, calls the registrations
 * of those sets, then adds the game's own classes one by one. Add is a template over the class
 * itself, which is why the headers of the listed classes are included here. Classes such as Finish
 * describe their fields in their own Reflect, so a changed field needs no edit in this list, while
 * a new behaviour needs both its include and its Add line.
 */
#include "Scripts/GameplayComponents.hpp"

#include "Scripts/CameraFraming.hpp"
#include "Scripts/CameraMove.hpp"
#include "Scripts/Colors.hpp"
#include "Scripts/Confetti.hpp"
#include "Scripts/Continue.hpp"
#include "Scripts/Cube.hpp"
#include "Scripts/CubeStartPos.hpp"
#include "Scripts/Dead.hpp"
#include "Scripts/Explosion.hpp"
#include "Scripts/FailBanner.hpp"
#include "Scripts/Finish.hpp"
#include "Scripts/Finished.hpp"
#include "Scripts/FirstThrowHint.hpp"
#include "Scripts/GoalGuide.hpp"
#include "Scripts/LevelButton.hpp"
#include "Scripts/LevelDestroed.hpp"
#include "Scripts/LevelSelect.hpp"
#include "Scripts/LevelSystem.hpp"
#include "Scripts/LineMove.hpp"
#include "Scripts/LineRendererMove.hpp"
#include "Scripts/Movements.hpp"
#include "Scripts/NextLevel.hpp"
#include "Scripts/NumberPop.hpp"
#include "Scripts/PauseMenu.hpp"
#include "Scripts/Player.hpp"
#include "Scripts/PreviewCube.hpp"
#include "Scripts/PreviewGroundPiece.hpp"
#include "Scripts/PreviewPatrol.hpp"
#include "Scripts/PreviewThrow.hpp"
#include "Scripts/SelfDestruct.hpp"
#include "Scripts/Simulated.hpp"
#include "Scripts/TestScripts/Salut.hpp"
#include "Scripts/TestScripts/TestClassGate.hpp"
#include "Scripts/TestScripts/TestFinish.hpp"
#include "Scripts/TestScripts/TestLists.hpp"
#include "Scripts/TestScripts/TestMovement.hpp"
#include "Scripts/ThrowHints.hpp"
#include "Scripts/TouchToStart.hpp"
#include "Scripts/Trail.hpp"
#include "Scripts/Trajectory/Scripts/BallLauncher.hpp"
#include "Scripts/Trajectory/Scripts/Bouncer.hpp"
#include "Scripts/Trajectory/Scripts/CameraController.hpp"
#include "Scripts/Trajectory/Scripts/Collectable.hpp"
#include "Scripts/Trajectory/Scripts/LevelManager.hpp"
#include "Scripts/Trajectory/Scripts/PredictionManager.hpp"
#include "Scripts/Trajectory/Scripts/Shooter.hpp"
#include "Scripts/Trajectory/Scripts/UIController.hpp"
#include "Scripts/Uielements.hpp"
#include "Scripts/Utilites/GizmoDrawer.hpp"
#include "Scripts/WinPanel.hpp"
#include "platform/audio/AudioComponents.hpp"
#include "platform/core/Reflect.hpp"
#include "platform/physics/PhysicsComponents.hpp"
#include "platform/tween/TweenComponents.hpp"
#include "platform/ui/UiComponents.hpp"
#include "prediction/Example/ExampleComponents.hpp"

namespace sc {

void RegisterGameplayComponents(TypeRegistry& types) {
    // On false nothing below runs: the platform's sets are skipped together with the game's
    // classes, since one module name stands for them all.
    if (!types.BeginModule("sc_scripts")) return;
    RegisterPredictionExampleComponents(types);
    RegisterUiComponents(types);
    RegisterAudioComponents(types);
    RegisterTweenComponents(types);
    RegisterPhysicsComponents(types);
    types.Add<BallLauncher>();
    types.Add<Bouncer>();
    types.Add<Collectable>();
    types.Add<LevelManager>();
    types.Add<PredictionManager>();
    types.Add<Shooter>();
    types.Add<UIController>();
    types.Add<CameraController>();
    types.Add<CameraFraming>();
    types.Add<CameraMove>();
    types.Add<Colors>();
    types.Add<Confetti>();
    types.Add<Continue>();
    types.Add<Cube>();
    types.Add<CubeStartPos>();
    // Dead holds a Ref to Explosion and Explosion one to Player, both added further down: the list
    // does not follow who refers to whom.
    types.Add<Dead>();
    types.Add<Explosion>();
    types.Add<FailBanner>();
    types.Add<Finish>();
    types.Add<Finished>();
    types.Add<FirstThrowHint>();
    types.Add<GizmoDrawer>();
    types.Add<GoalGuide>();
    types.Add<LevelButton>();
    types.Add<LevelDestroed>();
    types.Add<LevelSelect>();
    types.Add<LevelSystem>();
    types.Add<LineMove>();
    types.Add<LineRendererMove>();
    // FirstThrowHint searches for this type when its _aim is not set.
    types.Add<Movements>();
    types.Add<NextLevel>();
    types.Add<NumberPop>();
    types.Add<PauseMenu>();
    // GoalGuide falls back on the first active object of this type when its player is not set.
    types.Add<Player>();
    types.Add<PreviewCube>();
    types.Add<PreviewPatrol>();
    types.Add<PreviewGroundPiece>();
    types.Add<PreviewThrow>();
    types.Add<Salut>();
    types.Add<SelfDestruct>();
    types.Add<Simulated>();
    // The Test classes are added like the others, with no build switch that leaves them out.
    types.Add<TestClassGate>();
    types.Add<TestFinish>();
    types.Add<TestLists>();
    types.Add<TestMovement>();
    types.Add<ThrowHints>();
    types.Add<TouchToStart>();
    types.Add<Trail>();
    types.Add<Uielements>();
    types.Add<WinPanel>();
}

} // namespace sc
