.class public t/RepeatedInterface
.super java/lang/Object
.implements java/lang/Runnable
.implements java/lang/Runnable
